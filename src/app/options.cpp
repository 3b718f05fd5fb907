#include "app/options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "host/printable.h"

namespace starfield {

#ifndef STARFIELD_VERSION
#define STARFIELD_VERSION "0.0.0"
#endif

namespace {

bool twoDigits(const std::string& s, std::size_t at, int highest, int& value) {
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1]))) {
        return false;
    }
    value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return value <= highest;
}

std::optional<double> parseNumber(const std::string& text, double lowest, double highest) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // ERANGE also comes for a value below the smallest normal double, which
    // is still the value written (or as near to it as a double gets).
    const bool overflowed = errno == ERANGE && std::isinf(value);
    if (overflowed || *end != '\0' || !std::isfinite(value) || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int32_t> parseClock(const std::string& text) {
    int h = 0, m = 0, s = 0, hh = 0;
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.' ||
        !twoDigits(text, 0, 23, h) || !twoDigits(text, 3, 59, m) || !twoDigits(text, 6, 59, s) ||
        !twoDigits(text, 9, 99, hh)) {
        return std::nullopt;
    }
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

std::optional<std::uint32_t> parseWindowId(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    for (const char c : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                            : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string settleGivenWindow(Options& o, const char* xscreensaverWindow) {
    const bool windowDisplay = !o.displayNamed || o.display == DisplayChoice::window;
    if (o.window.id == 0 && xscreensaverWindow && *xscreensaverWindow && windowDisplay) {
        const auto id = parseWindowId(xscreensaverWindow);
        if (!id) {
            return "XSCREENSAVER_WINDOW must be a window id, decimal or 0x hex, not '" +
                   printable(xscreensaverWindow) + "'";
        }
        // The screensaver's window stands in for the root window it was asked to draw on.
        o.window = GivenWindow{*id, false};
    }
    if (!o.window.any()) return {};
    if (!windowDisplay) {
        const char* named = o.display == DisplayChoice::terminal ? "terminal"
                            : o.display == DisplayChoice::none   ? "none"
                                                                 : "auto";
        return std::string(o.window.root ? "--root" : "--window-id") +
               " draws in a window: it cannot go with --display=" + named;
    }
    o.display = DisplayChoice::window;
    o.screensaver = true;
    return {};
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& o = parsed.options;
    std::vector<std::string> tail;
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            tail.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        std::optional<std::string> value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        const bool takesValue = name == "display" || name == "clock" || name == "refresh" ||
                                name == "unit-ms" || name == "frames" || name == "record" ||
                                name == "window-id";
        const bool isFlag = name == "help" || name == "version" || name == "stats" ||
                            name == "screensaver" || name == "root";
        if (!takesValue && !isFlag) return fail("unknown option '--" + printable(name) + "'");
        if (isFlag) {
            if (value) return fail("option '--" + printable(name) + "' takes no value");
            if (name == "help") o.help = true;
            if (name == "version") o.version = true;
            if (name == "stats") o.stats = true;
            if (name == "screensaver") o.screensaver = true;
            if (name == "root") o.window.root = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= arguments.size())
                return fail("option '--" + printable(name) + "' needs a value");
            value = arguments[++i];
        }
        const std::string& v = *value;
        if (name == "display") {
            const auto choice = parseDisplayChoice(v);
            if (!choice) {
                return fail("--display must be auto, terminal, window or none, not '" +
                            printable(v) + "'");
            }
            o.display = *choice;
            o.displayNamed = true;
        } else if (name == "window-id") {
            const auto id = parseWindowId(v);
            if (!id)
                return fail("--window-id must be a window id, decimal or 0x hex, not '" +
                            printable(v) + "'");
            o.window.id = *id;
        } else if (name == "clock") {
            o.clockHundredths = parseClock(v);
            if (!o.clockHundredths) {
                return fail("--clock must be HH:MM:SS.hh from 00:00:00.00 to 23:59:59.99, not '" +
                            printable(v) + "'");
            }
        } else if (name == "refresh") {
            const auto hz = parseNumber(v, 1, 1000);
            if (!hz)
                return fail("--refresh must be a rate from 1 to 1000 Hz, not '" + printable(v) +
                            "'");
            o.refreshHz = *hz;
        } else if (name == "unit-ms") {
            o.unitMs = parseNumber(v, 0, 10000);
            if (!o.unitMs) {
                return fail("--unit-ms must be a time from 0 to 10000 ms, not '" + printable(v) +
                            "'");
            }
        } else if (name == "frames") {
            if (v.empty()) return fail("--frames needs a directory");
            o.framesDirectory = v;
        } else if (name == "record") {
            if (v.empty()) return fail("--record needs a file name");
            o.gifPath = v;
        }
    }
    if (o.window.id != 0 && o.window.root) {
        return fail("--window-id and --root name two windows: give one of them");
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (i > 0) o.commandTail += ' ';
        o.commandTail += tail[i];
    }
    return parsed;
}

std::string versionText() { return "starfield " STARFIELD_VERSION "\n"; }

std::string usageText() {
    return "Usage: starfield [OPTION]... [-X]\n"
           "A three-layer parallax star field on a 320 x 200, 256-colour screen.\n"
           "\n"
           "  -X                  skip the title screen (any case, leading blanks allowed)\n"
           "  --display=WHERE     auto (default: the terminal if there is one, else none),\n"
           "                      terminal, window, or none (show nothing)\n"
           "  --clock=HH:MM:SS.hh the time of day the program sees, fixed, so that a run\n"
           "                      can be repeated exactly (it seeds the star placement)\n"
           "  --refresh=HZ        the display's refresh rate (default 70)\n"
           "  --unit-ms=MS        length of one delay unit (default one refresh period)\n"
           "  --frames=DIR        write every picture shown as DIR/000001.png, ...\n"
           "  --record=FILE.gif   write the pictures shown as a looping animated GIF\n"
           "  --stats             print pacing and resource figures on stderr at the end\n"
           "  --screensaver       no title screen, and any key (in the window also a\n"
           "                      deliberate mouse movement or a click) ends the run\n"
           "  --window-id=ID      draw in the X window ID (decimal or 0x hex), as a\n"
           "                      screensaver; XSCREENSAVER_WINDOW gives it too\n"
           "  --root              draw in the root window (XSCREENSAVER_WINDOW if set),\n"
           "                      as a screensaver\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "  --                  end of options: the rest is the command tail\n"
           "\n"
           "Keys: on the title screen any key goes on and 'n' or 'N' leaves.\n"
           "In the star field '[' is faster, ']' slower (settings 0 to 10, starting at 0),\n"
           "'s' shows the setting for 50 frames, and Esc ends it with the closing fall.\n"
           "\n"
           "With standard input redirected, each byte of it is one key press, and its\n"
           "end ends the program. The exit status is 0; 1 when output was lost (a\n"
           "recording stopped, or standard output was full); 2 for a bad command line.\n";
}

}  // namespace starfield
