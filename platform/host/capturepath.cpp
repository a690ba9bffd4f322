/*
 * Names a capture's file: picture 42 in shots becomes shots/000042.png.
 */
#include "platform/host/host.h"

#include <cstdio>

namespace host {

std::string capturepath(const std::string& dir, int picture) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", picture);
    return dir + "/" + name;
}

} // namespace host
