// Feeds arbitrary text to the script reader: it must either refuse it with a message naming the
// file and line, or give events in picture order whose keys index the 256-byte key snapshot.
#include "platform/readers/script.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptEvent> events;
    std::string error;
    if (!host::parsescript(text, "fuzz.script", events, error)) {
        if (error.rfind("fuzz.script:", 0) != 0) std::abort();
        return 0;
    }
    int lastFrame = 1;
    for (const host::ScriptEvent& e : events) {
        if (e.frame < lastFrame || e.key < 0 || e.key > 255 || e.width < 0 || e.height < 0)
            std::abort();
        lastFrame = e.frame;
    }
    return 0;
}
