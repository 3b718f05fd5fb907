/*
 * Tells from the environment whether SDL would pick Wayland, and by a short connection of its own
 * whether the compositor offers what a window needs. The connection is closed again before the
 * result is returned. The registry's callbacks fill a Globals during one roundtrip, and the first
 * thing found lacking becomes the message.
 */
#include "display/window/wayland_probe.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef STARFIELD_HAVE_WAYLAND_CLIENT
#include <wayland-client.h>
#endif

namespace starfield {

namespace {

// A variable set to nothing counts as not set.
bool set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

#ifdef STARFIELD_HAVE_WAYLAND_CLIENT
// These are the compositor's globals that SDL needs.
struct Globals {
    bool compositor = false;
    bool shell = false;
    bool seat = false;
};

void announced(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    const std::string_view name = interface;
    if (name == "wl_compositor") g.compositor = true;
    // Either shell will do.
    if (name == "xdg_wm_base" || name == "wl_shell") g.shell = true;
    if (name == "wl_seat") g.seat = true;
}

void withdrawn(void*, wl_registry*, std::uint32_t) {}
#endif

}  // namespace

bool sdlStartsOnWayland() {
    if (set("SDL_VIDEODRIVER")) {
        const std::string_view drivers = std::getenv("SDL_VIDEODRIVER");
        // Only the first name counts: "wayland,x11" is true, "x11,wayland" is not.
        return drivers.substr(0, drivers.find(',')) == "wayland";
    }
    return !set("DISPLAY") && set("WAYLAND_DISPLAY");
}

std::string waylandCannotStart() {
#ifdef STARFIELD_HAVE_WAYLAND_CLIENT
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return "cannot open a window: no Wayland compositor answers at WAYLAND_DISPLAY";
    }
    Globals globals;
    // Static because libwayland keeps the pointer to the listener rather than a copy.
    static const wl_registry_listener listener{announced, withdrawn};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    // The roundtrip returns once the compositor has handled the registry request, so its globals
    // have been announced by then; a negative result is a failed connection.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Tested before the flags, which mean nothing without an answer.
    if (!answered) return "cannot open a window: the Wayland compositor did not answer";
    if (!globals.compositor || !globals.shell) {
        return "cannot open a window: the Wayland compositor offers no windows";
    }
    if (!globals.seat) {
        // A seat is the compositor's keyboard and pointer.
        return "cannot open a window: the Wayland compositor has no seat";
    }
#endif
    // Built without the Wayland client library, this is the whole function: nothing is asked and
    // no reason is given.
    return {};
}

}  // namespace starfield
