// Stands in for the importer peer where libassimp-dev is not installed.
#include "bench/assimppeer.h"

bool assimppeerbuilt() {
    return false;
}

PeerImport assimpimport(const std::string&) {
    return {};
}
