#pragma once
// The keys of a desktop keyboard as PC keystrokes (character code and BIOS
// extended code), for the window and the web page alike. Each tells a key
// press by where the key sits and by what the user's layout types with it
// (SDL's scancode and key symbol; the browser's KeyboardEvent code and
// key). The character itself comes as text (SDL's text input, the
// browser's key), so the layout and Shift decide it; the press alone gives
// the keys without text: Enter, Esc, the F-keys, arrows, Ctrl and Alt
// combinations.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "machine/keystroke.h"
#include "machine/pc_key_codes.h"

namespace starfield {

enum class KeyPlace : std::uint8_t {
    other,           // a key the PC keyboard lacks
    modifier,        // Shift, Ctrl, Alt, the locks: no keystroke of their own
    named,           // a key without a character: F-keys, the cursor block, Enter, Esc, ...
    keypad,          // the keypad's digits and point: `named` is the key without Num Lock
    keypadOperator,  // the keypad's / * - +
    typing,          // a key of the main block that types a character
};

struct DesktopKey {
    KeyPlace place = KeyPlace::other;
    NamedKey named = NamedKey::none;  // named, keypad and keypadOperator
    // typing: the layout's character of the key, unshifted ('a' where AZERTY
    // has it; above 127 for a key of another layout), and for a key other than
    // a letter the US layout's character at its place ('1', '-'), 0 if none.
    char32_t layoutCharacter = 0;
    std::uint8_t usCharacter = 0;
    unsigned modifiers = 0;  // kShift, kCtrl, kAlt
    bool numLock = false;
};

enum class KeyRole {
    modifier,   // no keystroke of its own
    text,       // the character follows as text
    keystroke,  // the press is the keystroke ({0, 0}: consumed, gives nothing)
};

struct KeyPress {
    KeyRole role;
    Keystroke keystroke{0, 0};
};

// What a press of this key, with its modifiers, gives.
KeyPress mapKeyPress(const DesktopKey& key);

// Alt+Enter and F11 switch between full screen and a window.
bool isFullScreenToggle(const DesktopKey& key);

// A key pressed with the right Alt key typed `typed`. Many layouts make that
// key AltGr, which types a character of its own (']' is AltGr+9 on a German
// keyboard): then the character is the keystroke. Where it is a plain Alt the
// text is the key's own character, and the Alt combination counts.
bool altGraphTyped(const DesktopKey& key, char32_t typed);

// The code page 437 byte of a typed character, if it has one (controls have none).
std::optional<std::uint8_t> codePage437(char32_t codePoint);

// Appends the keystrokes of typed text (UTF-8): each character that code
// page 437 has; malformed bytes type nothing, and text cut short in a
// character ends there.
void appendTypedText(std::string_view utf8, std::deque<Keystroke>& out);

}  // namespace starfield
