#pragma once
// Drawing in an X window that the run is given rather than one of its own:
// a screensaver program's window (XScreenSaver hands its hacks one) or the
// root window. SDL draws in it (SDL_CreateWindowFrom, with its software
// renderer: a window the run did not make may have no visual that OpenGL
// can use, the root window among them), and the helpers here do the X11
// part that SDL leaves out for a foreign window.
#include <SDL.h>

#include <cstdint>
#include <string>

namespace starfield {

// The id of the window to draw in: `id`, checked to exist, or with root the
// root window of the display. 0 with `error` set when there is none.
std::uint32_t findGivenWindow(std::uint32_t id, bool root, std::string& error);

// Closes the connection that findGivenWindow kept open (once SDL has its own).
void doneFindingGivenWindow();

// Asks the X server for the window's key, pointer, size and expose events,
// which SDL then reports as for its own windows (it selects none on a
// foreign window). Button presses are asked for where no other client holds
// them (only one may). From here on an X error about the window (it was
// destroyed) ends nothing: windowLost() says so instead (window_loss.h).
void watchGivenWindow(SDL_Window* window);

// The window shows its own background again (the desktop's, for the root
// window) instead of the run's last picture, as before the run.
void showOwnBackground(SDL_Window* window);

}  // namespace starfield
