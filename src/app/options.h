#pragma once
// The command line: the program's own long options are taken out; the rest,
// joined by single blanks, is the command tail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display_choice.h"

namespace starfield {

struct Options {
    DisplayChoice display = DisplayChoice::automatic;
    bool displayNamed = false;                    // --display was given
    bool screensaver = false;                     // any key ends the run; no title screen
    bool windowConsole = false;                   // --window-console: keys and text in the window
    GivenWindow window;                           // --window-id, --root, XSCREENSAVER_WINDOW
    std::optional<std::int32_t> clockHundredths;  // --clock, hundredths since midnight
    double refreshHz = 70.0;
    std::optional<double> unitMs;
    std::optional<std::string> framesDirectory;
    std::optional<std::string> gifPath;
    bool stats = false;
    bool quiet = false;  // no progress line while a headless run records
    bool help = false;
    bool version = false;
    std::string commandTail;
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is good
    // The error names an option the program does not have, so the message
    // points the user to --help.
    bool unknownOption = false;
};

// The columns a message may take after "starfield: " in an 80-column terminal.
constexpr std::size_t kMessageColumns = 80 - 11;

// What the program adds after a message about an unknown option.
constexpr std::string_view kHelpHint = " (see --help)";

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What the environment adds: XSCREENSAVER_WINDOW (null when unset), the
// window a screensaver program hands its hack, when the command line names
// none and asks for no display but the window. A given window is drawn in
// by the window display, and makes the run a screensaver's. Returns why the
// options cannot go together, empty when they can.
std::string settleGivenWindow(Options& options, const char* xscreensaverWindow);

// An X window id, decimal or 0x hex, 1 to 0xFFFFFFFF.
std::optional<std::uint32_t> parseWindowId(const std::string& text);

// HH:MM:SS.hh, 00:00:00.00 to 23:59:59.99, as hundredths since midnight.
std::optional<std::int32_t> parseClock(const std::string& text);

std::string usageText();
std::string versionText();

}  // namespace starfield
