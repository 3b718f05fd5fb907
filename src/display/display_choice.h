#pragma once
// Which display the run asks for on its command line, and whether that
// means the terminal.
#include <cstdint>
#include <optional>
#include <string_view>

namespace starfield {

enum class DisplayChoice { automatic, none, terminal, window };

std::optional<DisplayChoice> parseDisplayChoice(std::string_view text);

// The window display draws in a window of its own, or in one it is given
// (an X window by its id, or the root window), as screensaver programs hand
// their hacks a window.
struct GivenWindow {
    std::uint32_t id = 0;  // 0: none
    bool root = false;
    bool any() const { return id != 0 || root; }
};

enum class TerminalUse {
    none,      // no terminal at all: the display shows nothing
    pictures,  // the terminal display
    keysOnly,  // nothing shown, but keys come from the terminal
    missing,   // a terminal was insisted on and there is none
};

// auto and terminal show on a terminal when there is one (standard output,
// else the controlling terminal); none still takes its keys from a
// terminal that standard input is. The window is not decided here.
TerminalUse chooseTerminalUse(DisplayChoice choice, bool terminalFound,
                              bool standardInputIsTerminal);

}  // namespace starfield
