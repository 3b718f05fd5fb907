#pragma once
// A window can be destroyed under the run by another program (a screensaver
// that drops its hack's window, `xdotool windowclose`). Xlib reports every
// request on it that follows as an error, and its default handler prints the
// request and ends the process. Here the errors about the window are noted
// instead, and the run ends as a close does.
#include <SDL.h>
#include <X11/Xlib.h>

namespace starfield {

// From here on an X error about the SDL window (it was destroyed) ends
// nothing: windowLost() says so instead. Other errors are reported on one
// line each. False when the window is not on X.
// The window's X events come to the run as SDL_SYSWMEVENTs from here on.
bool watchWindowLoss(SDL_Window* window);

// The watched window is gone: the X server said it was destroyed, or
// reported an error about it.
bool windowLost();

// Takes the X server's news that the watched window was destroyed from an
// SDL_SYSWMEVENT (a hidden window draws nothing, so no error would tell).
void noteWindowDestroyed(const SDL_Event& event);

// Runs `request` with X errors trapped; true when it caused none.
bool withoutXError(Display* display, void (*request)(Display*, void*), void* context);

template <typename Request>
bool withoutXError(Display* display, Request request) {
    return withoutXError(
        display, [](Display*, void* r) { (*static_cast<Request*>(r))(); }, &request);
}

// The X display and window of an SDL window on X11; false when it is on
// another kind of display.
bool x11WindowOf(SDL_Window* window, Display*& display, Window& xWindow);

}  // namespace starfield
