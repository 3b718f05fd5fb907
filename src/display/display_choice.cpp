/*
 * Turns the display word into a choice, and that choice, with the terminals found, into how the
 * terminal is used.
 */
#include "display/display_choice.h"

namespace starfield {

// The match is exact and case-sensitive: "Auto" or an empty text gives nullopt, not a default.
std::optional<DisplayChoice> parseDisplayChoice(std::string_view text) {
    if (text == "auto") return DisplayChoice::automatic;
    if (text == "none") return DisplayChoice::none;
    if (text == "terminal") return DisplayChoice::terminal;
    if (text == "window") return DisplayChoice::window;
    return std::nullopt;
}

TerminalUse chooseTerminalUse(DisplayChoice choice, bool terminalFound,
                              bool standardInputIsTerminal) {
    switch (choice) {
        case DisplayChoice::automatic:
            return terminalFound ? TerminalUse::pictures : TerminalUse::none;
        case DisplayChoice::terminal:
            return terminalFound ? TerminalUse::pictures : TerminalUse::missing;
        case DisplayChoice::none:
            return standardInputIsTerminal ? TerminalUse::keysOnly : TerminalUse::none;
        case DisplayChoice::window: return TerminalUse::none;
    }
    // Each enumerator returns above, so only a value outside the enum gets here.
    return TerminalUse::none;
}

}  // namespace starfield
