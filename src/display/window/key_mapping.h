#pragma once
// The window's keyboard events as PC keystrokes (character code and BIOS
// extended code). A key's character comes from SDL's text input, so the
// user's layout and Shift decide it; the key press itself gives the keys
// without text (Enter, Esc, F-keys, arrows, Ctrl and Alt combinations).
#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "host/key_source.h"

namespace starfield {

enum class KeyRole {
    modifier,   // Shift, Ctrl, Alt, the locks: no keystroke of their own
    text,       // the character follows as text input
    keystroke,  // the press is the keystroke ({0, 0}: consumed, gives nothing)
};

struct KeyPress {
    KeyRole role;
    Keystroke keystroke{0, 0};
};

// What a press of this key, with these modifiers, gives.
KeyPress mapKeyPress(const SDL_Keysym& key);

// Alt+Enter switches the window between full screen and a window.
bool isFullScreenToggle(const SDL_Keysym& key);

// The code page 437 byte of a character, if it has one (controls have none).
std::optional<std::uint8_t> codePage437(char32_t codePoint);

// Turns a stream of SDL keyboard events into keystrokes in the order typed.
// A press that gave its own keystroke (Alt+A, say) may still be followed by
// text for the same key: that text is dropped, so each key counts once.
class KeyEventTranslator {
public:
    void translate(const SDL_Event& event, std::deque<Keystroke>& out);

private:
    void addText(std::string_view utf8, std::deque<Keystroke>& out);
    bool pressGaveKeystroke_ = false;
};

}  // namespace starfield
