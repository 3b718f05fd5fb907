#pragma once
// Keyboard polling and one-character strings.
#include <cstdint>
#include <string>

#include "compat/cxx20.h"
#include "machine/keystroke.h"

namespace starfield {

// The waiting key as a string: empty when none, one character, or code 0
// and an extended code. A poll that comes right after another, with nothing
// done in between, waits up to one refresh for a key (a key that comes
// meanwhile is taken at once), so that a program that only polls does not
// spin; any other poll answers at once. With standard input redirected each
// poll takes one byte, and its end ends the run. In a screensaver's run
// every keystroke, even one that gives no key string, comes back as Esc.
std::string pollKey();

// One keystroke as the key string it gives (empty when it is consumed
// without a result). The keyboard is the enhanced one: character codes 224
// and 240 mark keys without a character (its separate cursor and editing
// keys).
std::string translateKeystroke(Keystroke keystroke);

// Whether a key without a character is delivered for this extended code.
bool extendedCodeDelivered(std::uint8_t extended);

// The one-character string of `code`; a code outside 0..255 ends the run.
std::string charString(std::int16_t code, SourceLocation where = SourceLocation::current());

}  // namespace starfield
