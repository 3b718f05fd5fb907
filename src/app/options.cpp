/*
 * Turns the argument list into Options, or into one message that says why it was refused. A table
 * holds a row for each long option, and both parseCommandLine and usageText work from it, so a new
 * row is parsed and listed in the help together. parseCommandLine walks the arguments once, lets
 * the matching row store its value, and checks conflicts between options after the walk, so that
 * these do not depend on their order. settleGivenWindow works on the parsed result, since it needs
 * to know whether --display was named. Refusals are returned as text; nothing is printed here.
 */
#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "host/printable.h"

namespace starfield {

#ifndef STARFIELD_VERSION
// Must be a string literal, because versionText joins it to its neighbours by literal
// concatenation.
#define STARFIELD_VERSION "0.0.0"
#endif

namespace {

// Reads exactly two digits at `at`. The length is tested first, so the indexing stays inside the
// string, and the casts keep bytes above 127 from reaching isdigit as negative values. `value` is
// written before the range test: "60" with a highest of 59 returns false but leaves 60 behind, so
// callers use it only on true.
bool twoDigits(const std::string& s, std::size_t at, int highest, int& value) {
    if (at + 2 > s.size() || !std::isdigit(static_cast<unsigned char>(s[at])) ||
        !std::isdigit(static_cast<unsigned char>(s[at + 1]))) {
        return false;
    }
    value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return value <= highest;
}

std::optional<double> parseNumber(const std::string& text, double lowest, double highest) {
    // strtod would skip leading white space, so it is refused here; an empty text would otherwise
    // read as a number that ended correctly.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno only on an error and never clears it, so an old ERANGE would be taken for
    // this call's.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // ERANGE also comes for a value below the smallest normal double, which
    // is still the value written (or as near to it as a double gets).
    const bool overflowed = errno == ERANGE && std::isinf(value);
    // The end test refuses trailing text such as "70Hz". isfinite is needed beside the range test
    // because strtod also reads "nan", for which both comparisons are false.
    if (overflowed || *end != '\0' || !std::isfinite(value) || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// The message BEFORE'VALUE'AFTER, the value shown escaped and cut so that
// the message, with `reserved` columns left for what the caller adds at its
// end, fits beside the program's name in 80 columns. A value is never cut
// below kLeastQuotedColumns, since a message that names nothing helps no one.
std::string quotedMessage(std::string_view before, std::string_view value,
                          std::string_view after = {}, std::size_t reserved = 0) {
    constexpr std::size_t kLeastQuotedColumns = 12;
    const std::size_t others = before.size() + after.size() + 2 + reserved;
    // The test adds instead of subtracting, since the sizes are unsigned and a long fixed text
    // would wrap round. For an unknown option the fixed parts take 15 + 2 + 13 = 30 columns, which
    // leaves 69 - 30 = 39 for the value.
    const std::size_t room = others + kLeastQuotedColumns < kMessageColumns
                                 ? kMessageColumns - others
                                 : kLeastQuotedColumns;
    std::string message(before);
    message += '\'';
    message += printable(value, room);
    message += '\'';
    message += after;
    return message;
}

}  // namespace

std::optional<std::int32_t> parseClock(const std::string& text) {
    int h = 0, m = 0, s = 0, hh = 0;
    // The length test comes first, so the fixed positions can be indexed. Both digits of each
    // field are required: "1:02:03.04" is refused.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.' ||
        !twoDigits(text, 0, 23, h) || !twoDigits(text, 3, 59, m) || !twoDigits(text, 6, 59, s) ||
        !twoDigits(text, 9, 99, hh)) {
        return std::nullopt;
    }
    // The largest time, 23:59:59.99, gives 86399 * 100 + 99 = 8639999, well inside 32 bits.
    return ((h * 60 + m) * 60 + s) * 100 + hh;
}

std::optional<std::uint32_t> parseWindowId(const std::string& text) {
    // A bare "0x" is too short to count as hex; it goes on as decimal and is refused at the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Ten digits are enough for 4294967295, and even ten hex digits fit in 64 bits, so strtoull
    // below cannot overflow. Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    // strtoull would accept blanks and a sign in front, so each character is checked before it is
    // called.
    for (const char c : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                            : std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (!ok) return std::nullopt;
    }
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    // Zero is refused because an id of 0 stands for "no window given" in the options.
    if (value == 0 || value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::string settleGivenWindow(Options& o, const char* xscreensaverWindow) {
    // A named --display=auto counts as another display here: only an unnamed display or an
    // explicit window lets a given window be used.
    const bool windowDisplay = !o.displayNamed || o.display == DisplayChoice::window;
    // An id from the command line wins over the environment, and an empty variable is treated as
    // unset. With another display named the variable is ignored, not refused, so a terminal run
    // started from a screensaver's environment still works.
    if (o.window.id == 0 && xscreensaverWindow && *xscreensaverWindow && windowDisplay) {
        const auto id = parseWindowId(xscreensaverWindow);
        if (!id) {
            return quotedMessage("XSCREENSAVER_WINDOW must be a window id, not ",
                                 xscreensaverWindow);
        }
        // The screensaver's window stands in for the root window it was asked to draw on.
        o.window = GivenWindow{*id, false};
    }
    if (!o.window.any()) return {};
    if (!windowDisplay) {
        // An explicit window display never gets this far, so what remains after terminal and none
        // is a named auto.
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

namespace {

// How an option's value goes into the options: empty when it is taken, else
// the message that refuses it. A switch's row gets an empty value.
using ApplyOption = std::string (*)(Options&, const std::string& value);

// An empty valueName is what makes a row a switch: the parser then refuses a value, and the help
// shows the bare name.
struct OptionRow {
    std::string_view name;       // without the leading "--"
    std::string_view valueName;  // as --help shows the value; empty for a switch
    std::string_view help;       // the option's line in --help
    ApplyOption apply;
};

// The program's long options, in the order --help lists them.
constexpr OptionRow kOptionRows[] = {
    {"display", "WHERE", "auto (default), terminal, window or none (show nothing)",
     [](Options& o, const std::string& v) {
         const auto choice = parseDisplayChoice(v);
         if (!choice)
             return quotedMessage("--display must be auto, terminal, window or none, not ", v);
         o.display = *choice;
         // Recorded apart from the choice, because an explicit auto must be told from the default,
         // which has the same value.
         o.displayNamed = true;
         return std::string();
     }},
    {"clock", "HH:MM:SS.hh", "a fixed time of day, so that a run repeats exactly",
     [](Options& o, const std::string& v) {
         o.clockHundredths = parseClock(v);
         if (!o.clockHundredths)
             return quotedMessage("--clock must be HH:MM:SS.hh up to 23:59:59.99, not ", v);
         return std::string();
     }},
    {"refresh", "HZ", "the display's refresh rate, 1 to 1000 (default 70)",
     [](Options& o, const std::string& v) {
         const auto hz = parseNumber(v, 1, 1000);
         if (!hz) return quotedMessage("--refresh must be from 1 to 1000 Hz, not ", v);
         o.refreshHz = *hz;
         return std::string();
     }},
    {"unit-ms", "MS", "one delay unit, 0 to 10000 ms (default one refresh)",
     [](Options& o, const std::string& v) {
         o.unitMs = parseNumber(v, 0, 10000);
         if (!o.unitMs) return quotedMessage("--unit-ms must be from 0 to 10000 ms, not ", v);
         return std::string();
     }},
    {"frames", "DIR", "write every picture shown as DIR/000001.png, ...",
     [](Options& o, const std::string& v) {
         // "--frames=" reaches this row as a value that was given but is empty, so the parser's
         // own missing-value test does not catch it.
         if (v.empty()) return std::string("--frames needs a directory");
         o.framesDirectory = v;
         return std::string();
     }},
    {"record", "FILE.gif", "write the pictures shown as a looping animated GIF",
     [](Options& o, const std::string& v) {
         if (v.empty()) return std::string("--record needs a file name");
         o.gifPath = v;
         return std::string();
     }},
    {"quiet", "", "no progress line on stderr while recording headless",
     [](Options& o, const std::string&) {
         o.quiet = true;
         return std::string();
     }},
    {"stats", "", "print pacing and resource figures on stderr at the end",
     [](Options& o, const std::string&) {
         o.stats = true;
         return std::string();
     }},
    {"screensaver", "", "no title, and any key (in a window the mouse too) ends",
     [](Options& o, const std::string&) {
         o.screensaver = true;
         return std::string();
     }},
    {"window-id", "ID", "draw in X window ID, decimal or 0x hex (a screensaver)",
     [](Options& o, const std::string& v) {
         const auto id = parseWindowId(v);
         if (!id)
             return quotedMessage("--window-id must be a decimal or 0x hex window id, not ", v);
         // Only stored here; the conflict with --root is found after all arguments are read,
         // whichever comes first.
         o.window.id = *id;
         return std::string();
     }},
    {"root", "", "draw in the root window, as a screensaver",
     [](Options& o, const std::string&) {
         o.window.root = true;
         return std::string();
     }},
    {"window-console", "", "keys and text in the window, as from the desktop's menu",
     [](Options& o, const std::string&) {
         o.windowConsole = true;
         return std::string();
     }},
    {"help", "", "show this help and exit",
     [](Options& o, const std::string&) {
         o.help = true;
         return std::string();
     }},
    {"version", "", "show the version and exit",
     [](Options& o, const std::string&) {
         o.version = true;
         return std::string();
     }},
};

// Names must match in full, with no abbreviations. The pointer leads into the static table and
// stays valid; null means there is no such option.
const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : kOptionRows) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& o = parsed.options;
    std::vector<std::string> tail;
    // Stores the message and returns a copy of the result, including the options applied before
    // the failure. Callers must test `error` before they use the options.
    auto fail = [&parsed](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // Arguments with a single dash, such as "-X", are not options here: they go into the
        // command tail like plain words.
        if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            tail.push_back(arg);
            continue;
        }
        // Only the first "--" is dropped. After {"--", "--quiet"} the tail holds "--quiet" and the
        // switch stays off.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // The first '=' divides name from value, so a value may hold more of them. In
        // "--clock=12:00:00.00" it is at 7, and the name is the 5 characters from 2.
        const std::size_t equals = arg.find('=');
        const std::string name =
            arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionRow* row = findOption(name);
        if (!row) {
            parsed.unknownOption = true;
            return fail(quotedMessage("unknown option ", "--" + name, {}, kHelpHint.size()));
        }
        // Optional, so that "--frames=" (an empty value) differs from "--frames" (none yet). A
        // switch written as "--quiet=" is therefore refused too.
        std::optional<std::string> value;
        if (equals != std::string::npos) value = arg.substr(equals + 1);
        if (row->valueName.empty() && value) {
            return fail(quotedMessage("option ", "--" + name, " takes no value"));
        }
        if (!row->valueName.empty() && !value) {
            if (i + 1 >= arguments.size())
                return fail(quotedMessage("option ", "--" + name, " needs a value"));
            // The next argument is taken whatever it looks like: {"--frames", "--quiet"} names a
            // directory called "--quiet".
            value = arguments[++i];
        }
        std::string refused = row->apply(o, value.value_or(std::string()));
        if (!refused.empty()) return fail(std::move(refused));
    }
    if (o.window.id != 0 && o.window.root) {
        return fail("--window-id and --root name two windows: give one of them");
    }
    // The console is the window's own: a run that asks for it asks for the window.
    if (o.windowConsole) {
        if (o.displayNamed && o.display != DisplayChoice::window) {
            return fail("--window-console is the window's: it cannot go with another --display");
        }
        o.display = DisplayChoice::window;
    }
    // An empty argument still adds its blank: {"-X", "", "a"} becomes "-X", two blanks and "a".
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (i > 0) o.commandTail += ' ';
        o.commandTail += tail[i];
    }
    return parsed;
}

std::string versionText() { return "starfield " STARFIELD_VERSION "\n"; }

namespace {

// An option as --help names it: --name, or --name=VALUE.
std::string optionAsShown(const OptionRow& row) {
    std::string shown = "--";
    shown += row.name;
    if (!row.valueName.empty()) {
        shown += '=';
        shown += row.valueName;
    }
    return shown;
}

}  // namespace

std::string usageText() {
    // Must be at least the size of whatever `line` is given, or its unsigned padding count would
    // wrap. The longest is "--clock=HH:MM:SS.hh" with 19 characters, so "-X" is followed by 19
    // blanks.
    std::size_t width = 2;  // the longest option as shown, "--" at least
    for (const OptionRow& row : kOptionRows) width = std::max(width, optionAsShown(row).size());
    auto line = [width](std::string_view option, std::string_view help) {
        std::string text = "  ";
        text += option;
        text.append(width + 2 - option.size(), ' ');
        text += help;
        text += '\n';
        return text;
    };
    std::string text =
        "Usage: starfield [OPTION]... [-X]\n"
        "A three-layer parallax star field on a 320 x 200, 256-colour screen.\n"
        "\n";
    text += line("-X", "skip the title screen (any case, after blanks too)");
    for (const OptionRow& row : kOptionRows) text += line(optionAsShown(row), row.help);
    text += line("--", "end of options: the rest is the command tail");
    text +=
        "\n"
        "Keys: any key leaves the title ('n' quits); '[' faster, ']' slower, 's' speed,\n"
        "Esc ends. Redirected input: each byte a key. Exit status: 0; 1 output lost;\n"
        "2 cannot start; 128+N ended by signal N. Details: the manual, starfield(6).\n";
    return text;
}

}  // namespace starfield
