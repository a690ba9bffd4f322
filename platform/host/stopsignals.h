// Stop signals (SIGTERM, SIGINT) in a running host: a stopped run leaves whole pictures only, and
// in a real window the first one closes the window as its close box does.
#pragma once

#include "platform/host/host.h"

#include <string>

namespace host {

// From now on SIGTERM and SIGINT end the process only once the picture being saved (if any) is
// complete. Both set-ups below also make a write past the file size limit fail (SIGXFSZ ignored)
// instead of ending the process.
void finishpicturesbeforestopping();
// From now on the first SIGTERM or SIGINT asks for the window to close, as its close box does
// (stopsignalaskedclose tells); once that was taken, the next one ends the process as above.
void closeonstopsignal();
bool stopsignalaskedclose();

// Saves the picture as a PNG file (writepng), a stop signal that arrives meanwhile waiting until
// it is complete.
bool savepicture(const std::string& path, const Picture& picture, std::string& error);

} // namespace host
