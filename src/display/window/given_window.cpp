#include "display/window/given_window.h"

#include <X11/Xlib.h>

#include <cstdio>

#include "display/window/window_loss.h"

namespace starfield {

namespace {

// The connection that found the window stays open until SDL has its own: a
// server whose last client leaves resets itself, and SDL's connection could
// come while it does.
Display* findingDisplay = nullptr;

}  // namespace

void doneFindingGivenWindow() {
    if (findingDisplay) XCloseDisplay(findingDisplay);
    findingDisplay = nullptr;
}

std::uint32_t findGivenWindow(std::uint32_t id, bool root, std::string& error) {
    doneFindingGivenWindow();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot draw in the given window: the X display cannot be opened";
        return 0;
    }
    XID window = root ? DefaultRootWindow(display) : id;
    XWindowAttributes attributes{};
    Status found = 0;
    if (!withoutXError(display,
                       [&] { found = XGetWindowAttributes(display, window, &attributes); }) ||
        found == 0) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
        error = std::string("cannot draw in window ") + text + ": there is no such window";
        window = 0;
    } else if (attributes.c_class != InputOutput) {
        error = "cannot draw in the given window: it is an input-only window";
        window = 0;
    }
    findingDisplay = display;
    return static_cast<std::uint32_t>(window);
}

void watchGivenWindow(SDL_Window* sdlWindow) {
    Display* display = nullptr;
    Window window = 0;
    if (!x11WindowOf(sdlWindow, display, window)) return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const long wanted = attributes.your_event_mask | KeyPressMask | KeyReleaseMask |
                        PointerMotionMask | StructureNotifyMask | ExposureMask;
    XSelectInput(display, window, wanted);
    // A second client asking for button presses on a window is refused.
    if (!withoutXError(display, [&] { XSelectInput(display, window, wanted | ButtonPressMask); })) {
        XSelectInput(display, window, wanted);
    }
    watchWindowLoss(sdlWindow);
}

void showOwnBackground(SDL_Window* sdlWindow) {
    Display* display = nullptr;
    Window window = 0;
    if (!x11WindowOf(sdlWindow, display, window) || windowLost()) return;
    // The server paints the window's own background (the desktop's picture
    // or colour for the root window), and the clients that draw in it or
    // under it are told to draw again.
    // Sent without waiting for an answer: the run may be ending on a signal
    // while another client holds the server.
    XClearArea(display, window, 0, 0, 0, 0, True);
    XFlush(display);
}

}  // namespace starfield
