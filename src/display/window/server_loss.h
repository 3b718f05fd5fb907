#pragma once
// The display server can go away under the window (killed, or the session
// ended). Xlib would then end the process from inside whatever call met the
// loss, past the recorders and the hand-back; instead the loss is reported
// and the call returns, so that the run ends through its one way out.
#include <SDL.h>

namespace starfield {

// Calls onLoss(context) when the window's connection to its X server is
// lost. False when the window is not on X or this Xlib cannot say so.
bool watchServerLoss(SDL_Window* window, void (*onLoss)(void* context), void* context);

}  // namespace starfield
