#pragma once
// Text mode on the terminal's own screen: a text write becomes the bytes
// that show it at the terminal's cursor.
#include <cstdint>
#include <string>

#include "machine/display_state.h"

namespace starfield {

// The SGR that selects a text attribute: light grey on black (7) as the
// terminal's own colours; otherwise foreground 0-15 as the 16 terminal
// colours, background 1-7 likewise and 0 as the terminal's own background,
// bit 7 blinking.
std::string attributeSgr(std::uint8_t attribute);

// Appends one write: line ends as CR LF, the attribute when it is not the
// one in force (lastAttribute, -1 for unknown, is updated; never without
// colours, for NO_COLOR), the characters in UTF-8 from code page 437, or as
// bytes when the terminal has no UTF-8.
void appendTextWrite(std::string& out, const TextWrite& write, int& lastAttribute, bool unicode,
                     bool colours = true);

}  // namespace starfield
