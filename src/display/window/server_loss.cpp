#include "display/window/server_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>

namespace starfield {

namespace {

void (*lossCallback)(void*) = nullptr;

// Xlib's own handler would print its message and exit; this one says what
// happened and returns, so that Xlib goes on to the exit handler below.
int sayConnectionLost(Display*) {
    std::fputs("starfield: the window's display server went away\n", stderr);
    return 0;
}

void onConnectionLost(Display*, void* context) {
    // Returning here (rather than exiting, as Xlib would) leaves the
    // connection marked dead: later calls on it do nothing.
    if (lossCallback) lossCallback(context);
}

}  // namespace

bool watchServerLoss(SDL_Window* window, void (*onLoss)(void* context), void* context) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL loads Xlib itself; the one it loaded is asked, and only when it
    // can take a handler that returns (Xlib 1.8 and later).
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return false;
    using SetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    using SetHandler = int (*(*)(int (*)(Display*)))(Display*);
    const auto setExit = reinterpret_cast<SetExitHandler>(dlsym(xlib, "XSetIOErrorExitHandler"));
    const auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setExit && set) {
        lossCallback = onLoss;
        set(sayConnectionLost);
        setExit(info.info.x11.display, onConnectionLost, context);
    }
    dlclose(xlib);
    return setExit && set;
#else
    (void)window;
    (void)onLoss;
    (void)context;
    return false;
#endif
}

}  // namespace starfield
