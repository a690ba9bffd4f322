/*
 * Copies a window's pixels over an Xlib connection that the caller opens, passes to each grab and
 * closes.
 */
#include "screengrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct ScreenReader {
    Display* x = nullptr;
};

ScreenReader* openscreenreader(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    return x ? new ScreenReader{x} : nullptr;
}

void closescreenreader(ScreenReader* reader) {
    if (!reader) return;
    XCloseDisplay(reader->x);
    delete reader;
}

Picture grabwindow(ScreenReader* reader, const std::string& windowId) {
    Picture shown;
    Display* x = reader->x;
    // Decimal text; std::stoul throws if no number leads it.
    const ::Window window = std::stoul(windowId);
    // A resize between the size query and XGetImage could put the requested rectangle outside the
    // window, which fails.
    XGrabServer(x);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, window, &attributes) && attributes.width > 0 &&
        attributes.height > 0) {
        if (XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width),
                                      unsigned(attributes.height), AllPlanes, ZPixmap)) {
            shown.width = attributes.width;
            shown.height = attributes.height;
            shown.rgb.reserve(size_t(shown.width) * size_t(shown.height));
            // Rows run from the top: in a 700-wide window, pixel (5, 2) lands at index 1405.
            for (int y = 0; y < shown.height; ++y)
                for (int column = 0; column < shown.width; ++column)
                    shown.rgb.push_back(uint32_t(XGetPixel(image, column, y)) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    XUngrabServer(x);
    // Sends the buffered ungrab now; otherwise other clients could stay held after the return.
    XSync(x, False);
    return shown;
}
