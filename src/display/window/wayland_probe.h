#pragma once
// SDL 2 ends the process by SIGSEGV when it starts on a Wayland compositor
// that offers no seat (no keyboard and no pointer: a headless compositor).
// The compositor is asked first, so that such a run refuses to start with
// the reason instead.
#include <string>

namespace starfield {

// True when SDL, as the environment asks it, starts on Wayland: SDL_VIDEODRIVER
// names it first, or names nothing while only WAYLAND_DISPLAY is set.
bool sdlStartsOnWayland();

// Why SDL cannot start on the Wayland compositor, empty when it can.
std::string waylandCannotStart();

}  // namespace starfield
