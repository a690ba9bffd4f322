// Feeds arbitrary text to the profile reader: it must either refuse it with a message naming the
// file and line, or give modes a surface can be made for (sides up to 16384, 1 to 32 bits).
#include "platform/readers/profile.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    host::Profile profile;
    std::string error;
    if (!host::parseprofile(text, "fuzz.profile", profile, error)) {
        if (error.rfind("fuzz.profile:", 0) != 0) std::abort();
        return 0;
    }
    for (const host::ModeInfo& mode : profile.modes)
        if (mode.width < 1 || mode.width > 16384 || mode.height < 1 || mode.height > 16384 ||
            mode.bits < 1 || mode.bits > 32)
            std::abort();
    host::checkprofile(profile, "fuzz.profile", error);
    return 0;
}
