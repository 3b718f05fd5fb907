/*
 * Turns the destruction of one watched X window into a flag that can be polled. watchWindowLoss
 * comes first: it stores the window and installs the error handler. The flag is then set by an X
 * error on that window, by a destroy event, or by a query windowLost makes when another resource's
 * error leaves doubt. Once set, it stays set.
 */
#include "display/window/window_loss.h"

#include <SDL_syswm.h>

#include <cstdio>

namespace starfield {

namespace {

// Xlib reports errors through one handler for the whole process; its
// default ends the process. These are the handlers this file puts in.
int trappedErrors = 0;
int trapError(Display*, XErrorEvent*) {
    ++trappedErrors;
    return 0;
}

Display* watchedDisplay = nullptr;
XID watchedWindow = 0;
bool watchedWindowLost = false;
// An error about some other window (its parent, say, as the window goes):
// whether the watched one is still there is asked outside the handler.
bool askAgain = false;
int noteError(Display* display, XErrorEvent* error) {
    if (error->resourceid == watchedWindow) {
        watchedWindowLost = true;
        return 0;
    }
    if (error->error_code == BadWindow || error->error_code == BadDrawable) {
        // Xlib forbids requests to the display from inside an error handler, so windowLost asks
        // later.
        askAgain = true;
        return 0;
    }
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "starfield: X error (%s) on resource 0x%lx\n", text, error->resourceid);
    return 0;
}

}  // namespace

bool withoutXError(Display* display, void (*request)(Display*, void*), void* context) {
    // Errors of earlier requests reach the previous handler here and are not counted against this
    // one.
    XSync(display, False);
    // Calls must not nest: an inner one would reset the outer one's count.
    trappedErrors = 0;
    const auto previous = XSetErrorHandler(trapError);
    request(display, context);
    // Requests are buffered and their errors arrive late, so the trap stays in until the server
    // has answered.
    XSync(display, False);
    XSetErrorHandler(previous);
    return trappedErrors == 0;
}

bool x11WindowOf(SDL_Window* window, Display*& display, Window& xWindow) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in the rest.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    display = info.info.x11.display;
    xWindow = info.info.x11.window;
    return true;
}

bool watchWindowLoss(SDL_Window* window) {
    Display* display = nullptr;
    Window xWindow = 0;
    if (!x11WindowOf(window, display, xWindow)) return false;
    XSync(display, False);
    watchedDisplay = display;
    watchedWindow = xWindow;
    XSetErrorHandler(noteError);
    // SDL leaves these events off by default.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return true;
}

void noteWindowDestroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return;
    }
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && x.xdestroywindow.window == watchedWindow) {
        watchedWindowLost = true;
    }
}

bool windowLost() {
    if (askAgain && !watchedWindowLost && watchedDisplay) {
        // Cleared first, so each doubt costs one round trip, not one per call.
        askAgain = false;
        XWindowAttributes attributes{};
        Status found = 0;
        auto ask = [&] {
            found = XGetWindowAttributes(watchedDisplay, watchedWindow, &attributes);
        };
        // The trap stands in for noteError during the query, so the loss is recorded here.
        if (!withoutXError(watchedDisplay, ask) || found == 0) watchedWindowLost = true;
    }
    return watchedWindowLost;
}

}  // namespace starfield
