#include "display/window/given_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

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
        askAgain = true;
        return 0;
    }
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "starfield: X error (%s) on resource 0x%lx\n", text, error->resourceid);
    return 0;
}

// Runs `request` with X errors trapped; true when it caused none.
template <typename Request>
bool withoutError(Display* display, Request request) {
    XSync(display, False);
    trappedErrors = 0;
    const auto previous = XSetErrorHandler(trapError);
    request();
    XSync(display, False);
    XSetErrorHandler(previous);
    return trappedErrors == 0;
}

}  // namespace

std::uint32_t findGivenWindow(std::uint32_t id, bool root, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot draw in the given window: the X display cannot be opened (is DISPLAY set?)";
        return 0;
    }
    XID window = root ? DefaultRootWindow(display) : id;
    XWindowAttributes attributes{};
    Status found = 0;
    if (!withoutError(display,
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
    XCloseDisplay(display);
    return static_cast<std::uint32_t>(window);
}

void watchGivenWindow(SDL_Window* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    const Window window = info.info.x11.window;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const long wanted = attributes.your_event_mask | KeyPressMask | KeyReleaseMask |
                        PointerMotionMask | StructureNotifyMask | ExposureMask;
    XSelectInput(display, window, wanted);
    // A second client asking for button presses on a window is refused.
    if (!withoutError(display, [&] { XSelectInput(display, window, wanted | ButtonPressMask); })) {
        XSelectInput(display, window, wanted);
    }
    XSync(display, False);
    watchedDisplay = display;
    watchedWindow = window;
    XSetErrorHandler(noteError);
}

bool givenWindowLost() {
    if (askAgain && !watchedWindowLost && watchedDisplay) {
        askAgain = false;
        XWindowAttributes attributes{};
        Status found = 0;
        auto ask = [&] {
            found = XGetWindowAttributes(watchedDisplay, watchedWindow, &attributes);
        };
        if (!withoutError(watchedDisplay, ask) || found == 0) watchedWindowLost = true;
    }
    return watchedWindowLost;
}

}  // namespace starfield
