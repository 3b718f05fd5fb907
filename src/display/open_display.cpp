#include "display/open_display.h"

#include <unistd.h>

#include "display/headless/headless_display.h"
#include "display/terminal/terminal_display.h"
#include "display/window_module.h"

namespace starfield {

namespace {

// The display for --display=auto, terminal or none; a null display with the
// reason when a terminal was insisted on and there is none, or a headless
// one when there is none.
OpenedDisplay openTerminalDisplay(DisplayChoice choice) {
    OpenedDisplay opened;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
    TerminalFds fds;
    if (choice == DisplayChoice::automatic || choice == DisplayChoice::terminal) {
        fds = findTerminal();
    }
    switch (chooseTerminalUse(choice, fds.output >= 0, inputIsTerminal)) {
        case TerminalUse::pictures:
            opened.display = std::make_unique<TerminalDisplay>(fds, false);
            break;
        case TerminalUse::keysOnly: {
            TerminalFds keys;
            keys.input = STDIN_FILENO;
            opened.display = std::make_unique<TerminalDisplay>(keys, true);
            break;
        }
        case TerminalUse::missing:
            opened.error = "--display=terminal needs a terminal (not stdout, nor /dev/tty)";
            break;
        case TerminalUse::none:
            closeTerminal(fds);
            opened.display = std::make_unique<HeadlessDisplay>();
            break;
    }
    return opened;
}

}  // namespace

OpenedDisplay openDisplay(DisplayChoice choice, GivenWindow given, bool fullScreen) {
    OpenedDisplay opened;
    switch (choice) {
        case DisplayChoice::automatic:
        case DisplayChoice::none:
        case DisplayChoice::terminal: return openTerminalDisplay(choice);
        case DisplayChoice::window:
            opened.display = loadWindowDisplay(given, fullScreen, opened.error);
            break;
    }
    return opened;
}

}  // namespace starfield
