#pragma once
// The PC keyboard's codes for keys as a back end sees them: a key without a
// character (function and editing keys) with its modifiers, or a byte as
// typed. What a keystroke gives follows the BIOS: with several modifiers
// held, Alt counts before Ctrl and Ctrl before Shift.
#include <cstdint>

#include "machine/keystroke.h"

namespace starfield {

enum class NamedKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    pageUp,
    left,
    centre,
    right,
    end,
    down,
    pageDown,
    insert,
    del,
    tab,
    escape,
    enter,
    backspace,
    printScreen,
    keypadEnter,
    keypadSlash,
    keypadStar,
    keypadMinus,
    keypadPlus,
    // No named key: what a key or a decoded unit that is not a named key
    // holds. Its keystroke is {0, 0}.
    none,
};

// Modifier bits, as the terminal's modifier parameter minus one carries them.
constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;

// The keystroke of a named key; {0, 0} when the PC has none for the
// combination.
Keystroke namedKeystroke(NamedKey key, unsigned modifiers);

// The keystroke of a typed byte on the US layout: the character with the
// scan code of its key. Backspace (8 or 127) is 8, line feed is Enter,
// NUL is Ctrl+2; bytes above 127 (code page 437) come without a scan code.
// Esc is never a typed byte here: the key decoders give it as
// NamedKey::escape, since a terminal's ESC may start a sequence.
Keystroke characterKeystroke(std::uint8_t byte);

// The key of a US-layout character with Ctrl held: Ctrl+letter 1 to 26 with
// the letter's scan code, Ctrl+2 code 0, Ctrl+[ 27, Ctrl+6 30 and so on;
// {0, 0} for a key the PC gives nothing with Ctrl.
Keystroke controlKeystroke(std::uint8_t character);

// The same key with Alt held: Alt+letter 16 to 50, Alt+digit, - and = 120 to
// 131, Alt+Esc 1 and so on; {0, 0} for a key the PC gives nothing with Alt.
Keystroke altKeystroke(Keystroke plain);

}  // namespace starfield
