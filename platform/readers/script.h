// The event script: keys and window events tied to picture numbers (syntax in docs/settings.md).
#pragma once

#include "platform/readers/keys.h"

#include <string>
#include <vector>

namespace host {

enum class EventKind { Hold, Release, Tap, Resize, Minimize, Restore, Blur, Focus, Close, Capture };

struct ScriptEvent {
    int frame = 1; // takes effect once frame - 1 pictures have been presented
    EventKind kind = EventKind::Hold;
    int key = 0;               // DIK code (hold, release, tap)
    int width = 0, height = 0; // client size in pixels (resize)
    int line = 0;              // line in the script file, for messages
};

// Reads a script's text into events ordered by frame (lines of the same frame keep their order).
// On a bad line returns false with error = "FILE:LINE: what is wrong".
bool parsescript(const std::string& text, const std::string& fileName,
                 std::vector<ScriptEvent>& events, std::string& error);

} // namespace host
