#pragma once
// The window's keyboard events as PC keystrokes: SDL's key presses told as
// the desktop keys that the window and the web page share
// (display/shared/desktop_keys.h), its text input as typed characters.
#include <SDL.h>

#include <deque>
#include <optional>

#include "display/shared/desktop_keys.h"
#include "host/key_source.h"

namespace starfield {

// A key press as the shared mapping takes it.
DesktopKey desktopKey(const SDL_Keysym& key);

// What a press of this key, with these modifiers, gives.
inline KeyPress mapKeyPress(const SDL_Keysym& key) { return mapKeyPress(desktopKey(key)); }

// Alt+Enter and F11 switch the window between full screen and a window.
inline bool isFullScreenToggle(const SDL_Keysym& key) {
    return isFullScreenToggle(desktopKey(key));
}

// Turns a stream of SDL keyboard events into keystrokes in the order typed.
// A press that gave its own keystroke (Alt+A, say) may still be followed by
// text for the same key: that text is dropped, so each key counts once. A
// press with the right Alt key waits for its text, which decides whether it
// was AltGr typing a character or Alt (see altGraphTyped).
class KeyEventTranslator {
public:
    void translate(const SDL_Event& event, std::deque<Keystroke>& out);
    // No more events wait: a press still waiting for its text typed none,
    // and gives its Alt keystroke. (SDL queues a key's text together with
    // its press.)
    void flush(std::deque<Keystroke>& out);

private:
    bool pressGaveKeystroke_ = false;
    // This is a right Alt press whose text has not come yet, and its key.
    std::optional<Keystroke> waitingForText_;
    DesktopKey waitingKey_;
};

}  // namespace starfield
