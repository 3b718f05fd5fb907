#pragma once
// What the window asks of an X desktop beside drawing: its own screen saver
// put away at the start of a screensaver's run, and whether the window is
// fully covered by others (then nothing needs drawing).
#include <SDL.h>

#include <optional>

namespace starfield {

// The X server's own screen saver, when it is on as the run starts, would
// cover the window (a locker started by the saver coming on starts the run
// just then): it is put away as input would, and its timer starts again.
void leaveServerSaver(SDL_Window* window);

// Where the pointer is on the window's screen, as the X server says now
// (SDL's own answer may be one it kept from before); false when it cannot
// say.
bool pointerOnScreen(SDL_Window* window, int& x, int& y);

// Asks the X server to tell when the window is fully covered or uncovered;
// false when it cannot (not on X).
bool watchVisibility(SDL_Window* window);

// An SDL_SYSWMEVENT's news of the window's visibility: true when it is now
// fully covered, false when some of it shows; nothing for other events.
std::optional<bool> fullyCoveredNews(const SDL_Event& event);

}  // namespace starfield
