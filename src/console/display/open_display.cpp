/*
 * Turns the display option's word into a choice and opens the display for it. Automatic, none and
 * terminal share one opener, which receives the choice itself; window is loaded as a module, with
 * error as the place for its failure text.
 */
#include "console/display/open_display.h"

#include "console/display/terminal/terminal_display.h"
#include "console/display/window_module.h"

std::optional<DisplayChoice> parseDisplayChoice(std::string_view text) {
    if (text == "auto") return DisplayChoice::automatic;
    if (text == "none") return DisplayChoice::none;
    if (text == "terminal") return DisplayChoice::terminal;
    if (text == "window") return DisplayChoice::window;
    return std::nullopt;
}

OpenedDisplay openDisplay(DisplayChoice choice) {
    OpenedDisplay opened;
    switch (choice) {
        case DisplayChoice::automatic:
        case DisplayChoice::none:
        case DisplayChoice::terminal:
            return openTerminalDisplay(choice);
        case DisplayChoice::window:
            opened.display = loadWindowDisplay(opened.error);
            break;
    }
    return opened;
}
