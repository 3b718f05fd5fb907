/*
 * Reaches past SDL to the X server through x11WindowOf, and does nothing or returns false where
 * that finds no X window. fullyCoveredNews relies on watchVisibility having asked both the server
 * and SDL for its events.
 */
#include "display/window/desktop_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "display/window/window_loss.h"

namespace starfield {

void leaveServerSaver(SDL_Window* window) {
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11WindowOf(window, display, xWindow)) return;
    XForceScreenSaver(display, ScreenSaverReset);
    XFlush(display);
}

bool pointerOnScreen(SDL_Window* window, int& x, int& y) {
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11WindowOf(window, display, xWindow)) return false;
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned buttons = 0;
    // False also when the pointer is on another screen; x and y count from the root window's
    // corner.
    return XQueryPointer(display, xWindow, &root, &child, &x, &y, &windowX, &windowY, &buttons);
}

bool watchVisibility(SDL_Window* window) {
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11WindowOf(window, display, xWindow)) return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, xWindow, &attributes)) return false;
    // XSelectInput replaces this client's whole mask, so the events already selected are kept in
    // it.
    XSelectInput(display, xWindow, attributes.your_event_mask | VisibilityChangeMask);
    XFlush(display);
    // SDL leaves these raw events off by default.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

std::optional<bool> fullyCoveredNews(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify) return std::nullopt;
    // A partly covered window gives false.
    return x.xvisibility.state == VisibilityFullyObscured;
}

}  // namespace starfield
