// What a window really shows on a test's X server, read back from the server itself.
#pragma once

#include "picture.h"

#include <string>

struct ScreenReader; // a connection of its own to the server

ScreenReader* openscreenreader(const std::string& display); // null when it cannot connect
void closescreenreader(ScreenReader* reader);

// The window's pixels on the screen, read with every other client held back, so that its size
// and its pixels are of one moment; an empty picture when the window cannot be read.
Picture grabwindow(ScreenReader* reader, const std::string& windowId);
