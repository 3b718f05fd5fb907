#include "console/display/open_display.h"

#include "console/display/headless_display.h"
#include "console/display/terminal/terminal_display.h"
#ifdef STARFIELD_HAVE_SDL2
#include "console/display/window/window_display.h"
#endif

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
#ifdef STARFIELD_HAVE_SDL2
            opened.display = openWindowDisplay(opened.error);
#else
            opened.error = "the window display is not built in";
#endif
            break;
    }
    return opened;
}
