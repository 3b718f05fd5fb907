// The command line: every option in both of its forms, the refusals and
// their length, --help, the screensaver options and the window a run is given.
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace starfield {
namespace {

// Refusals come back as an empty optional, and the whole text has to be a number: blanks, signs
// and trailing letters are refused. The ids fill 32 bits, so 0xFFFFFFFF passes, while 4294967296
// and 0x100000000, one more, are refused instead of wrapping round to 0. Zero is refused in both
// bases; in the settled options below, id 0 goes with no window given.
TEST(Options, WindowIds) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"4194311", 4194311u},
        {"0x400007", 0x400007u},
        {"0X1a", 0x1Au},
        {"0xFFFFFFFF", 0xFFFFFFFFu},
        {"0", std::nullopt},
        {"0x0", std::nullopt},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12abc", std::nullopt},
        {"0x1g", std::nullopt},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWindowId(c.text), c.id) << '"' << c.text << '"';
}

// Hands back the options even when the line was refused, so a caller has to look at error before
// relying on them. The message is overwritten on each call, an empty one included, so one string
// can serve several calls in a row.
Options parsed(const std::vector<std::string>& arguments, std::string& error) {
    ParsedCommandLine p = parseCommandLine(arguments);
    error = p.error;
    return p.options;
}

TEST(Options, ScreensaverOptions) {
    std::string error;
    Options o = parsed({"--screensaver"}, error);
    EXPECT_TRUE(error.empty());
    EXPECT_TRUE(o.screensaver);
    // The screensaver switch alone names no window.
    EXPECT_FALSE(o.window.any());
    o = parsed({"--window-id", "0x2a"}, error);
    // The prefix selects base 16: 2 * 16 + 10 = 42.
    EXPECT_EQ(o.window.id, 42u);
    o = parsed({"--root"}, error);
    EXPECT_TRUE(o.window.root);
    // The first entry spells out its type because the element type of the list is deduced from it;
    // the bare braces after it could not supply one. The cases are an unreadable id, a missing
    // value, values given to two switches, and two windows named at once.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--window-id=x"},
                                                {"--window-id"},
                                                {"--screensaver=1"},
                                                {"--root=yes"},
                                                {"--root", "--window-id=5"}}) {
        parsed(bad, error);
        EXPECT_FALSE(error.empty()) << bad[0];
    }
}

// Every option, written --name=value and --name value, sets the same thing.
TEST(Options, EachOptionInBothForms) {
    const struct {
        const char* name;
        const char* value;  // null for a switch
        // Tells from the parsed options whether this one took effect. The lambdas capture nothing,
        // which is what lets them convert to a plain function pointer.
        bool (*set)(const Options&);
    } cases[] = {
        {"display", "terminal",
         [](const Options& o) { return o.display == DisplayChoice::terminal && o.displayNamed; }},
        {"clock", "01:02:03.04",
         [](const Options& o) { return o.clockHundredths == ((1 * 60 + 2) * 60 + 3) * 100 + 4; }},
        {"refresh", "35.5", [](const Options& o) { return o.refreshHz == 35.5; }},
        {"unit-ms", "0", [](const Options& o) { return o.unitMs == 0.0; }},
        {"frames", "out", [](const Options& o) { return o.framesDirectory == "out"; }},
        // A value may begin with dashes when it is the next argument.
        {"record", "--x.gif", [](const Options& o) { return o.gifPath == "--x.gif"; }},
        {"window-id", "0x2a", [](const Options& o) { return o.window.id == 42u; }},
        {"stats", nullptr, [](const Options& o) { return o.stats; }},
        {"quiet", nullptr, [](const Options& o) { return o.quiet; }},
        {"screensaver", nullptr, [](const Options& o) { return o.screensaver; }},
        {"root", nullptr, [](const Options& o) { return o.window.root; }},
        {"window-console", nullptr, [](const Options& o) { return o.windowConsole; }},
        {"help", nullptr, [](const Options& o) { return o.help; }},
        {"version", nullptr, [](const Options& o) { return o.version; }},
    };
    for (const auto& c : cases) {
        // If a check already held for default options, the test below would pass even with the
        // option ignored. This is why the values differ from the defaults, such as the clock's
        // 01:02:03.04, which is 3723 seconds and 4 hundredths, or 372304.
        EXPECT_FALSE(c.set(Options{})) << c.name << " is set without the option";
        const std::string option = std::string("--") + c.name;
        std::vector<std::vector<std::string>> forms = {{option}};
        // A switch keeps its single form; an option with a value is tried as one argument and as
        // two.
        if (c.value) forms = {{option + "=" + c.value}, {option, c.value}};
        for (const auto& form : forms) {
            std::string error;
            const Options o = parsed(form, error);
            EXPECT_EQ(error, "") << option;
            EXPECT_TRUE(c.set(o)) << form.back();
            // In the two-argument form the value must be used up by its option and not be left
            // over as a word of the command tail.
            EXPECT_EQ(o.commandTail, "") << form.back();
        }
    }
}

// A single dash does not make an option, so "-x" and "-" belong to the tail, and "--stats" is
// taken out from between the tail's words without leaving a gap. The first "--" ends the options
// and is dropped itself; the "--help" after it is plain text, so help stays false.
TEST(Options, CommandTailAroundTheOptions) {
    std::string error;
    Options o = parsed({"-x", "--stats", "more", "--", "--help", "-"}, error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(o.stats);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.commandTail, "-x more --help -");
}

// The refusals, word for word; each fits beside "starfield: " in 80 columns,
// a very long value cut to fit.
TEST(Options, Refusals) {
    // Far longer than a line, to force the cut. In the --display refusal, 55 characters of text up
    // to the quote, 10 of the value and 4 for the dots and closing quote make 69; with the 11 of
    // "starfield: " that fills 80 columns exactly.
    const std::string longValue(200, 'v');
    // Control characters in a name or value are expected as visible escapes, so a tab reads \t and
    // an escape character \e, and a refusal stays on one line. The numeric cases sit just outside
    // their ranges, 0 and 1001 for 1 to 1000; "nan" needs its own row because it compares false
    // with both limits.
    const struct {
        std::vector<std::string> arguments;
        std::string error;
        // Rows that leave this out expect false: the option was known and only its value or its
        // use was wrong.
        bool unknownOption = false;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'", true},
        {{"--bo\tgus=1"}, "unknown option '--bo\\tgus'", true},
        {{"--" + longValue}, "unknown option '--" + std::string(34, 'v') + "...'", true},
        {{"--stats=1"}, "option '--stats' takes no value"},
        {{"--help="}, "option '--help' takes no value"},
        {{"--display"}, "option '--display' needs a value"},
        {{"--display=vga"}, "--display must be auto, terminal, window or none, not 'vga'"},
        {{"--display", "\x1b[31mX\n"},
         "--display must be auto, terminal, window or none, not '\\e[31mX\\n'"},
        {{"--display=" + longValue},
         "--display must be auto, terminal, window or none, not '" + std::string(10, 'v') + "...'"},
        {{"--clock=24:00:00.00"},
         "--clock must be HH:MM:SS.hh up to 23:59:59.99, not '24:00:00.00'"},
        {{"--clock=12:00"}, "--clock must be HH:MM:SS.hh up to 23:59:59.99, not '12:00'"},
        {{"--refresh=0"}, "--refresh must be from 1 to 1000 Hz, not '0'"},
        {{"--refresh=1001"}, "--refresh must be from 1 to 1000 Hz, not '1001'"},
        {{"--unit-ms=-1"}, "--unit-ms must be from 0 to 10000 ms, not '-1'"},
        {{"--unit-ms", "nan"}, "--unit-ms must be from 0 to 10000 ms, not 'nan'"},
        {{"--window-id=0"}, "--window-id must be a decimal or 0x hex window id, not '0'"},
        {{"--frames="}, "--frames needs a directory"},
        {{"--record="}, "--record needs a file name"},
        {{"--root", "--window-id=5"}, "--window-id and --root name two windows: give one of them"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine p = parseCommandLine(c.arguments);
        EXPECT_EQ(p.error, c.error) << c.arguments[0];
        EXPECT_EQ(p.unknownOption, c.unknownOption) << c.arguments[0];
        // The hint counts towards the width for unknown options alone, which is why their long
        // name is cut to a shorter message, 56 characters, than a long --display value.
        const std::size_t added = p.unknownOption ? kHelpHint.size() : 0;
        EXPECT_LE(p.error.size() + added, kMessageColumns) << p.error;
    }
}

// --help fits a 24-line, 80-column terminal with the shell's prompt after
// it: the usage line first, and each option on a line of its own.
TEST(Options, HelpFitsOneScreen) {
    const std::string help = usageText();
    std::istringstream lines(help);
    std::vector<std::string> shown;
    for (std::string line; std::getline(lines, line);) shown.push_back(line);
    ASSERT_FALSE(shown.empty());
    // One of the 24 lines is left for the prompt.
    EXPECT_LE(shown.size(), 23u);
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // test for a prefix.
    EXPECT_EQ(shown[0].rfind("Usage: starfield ", 0), 0u) << shown[0];
    for (const std::string& line : shown) EXPECT_LT(line.size(), 80u) << line;
    // The blank that ends each entry makes the match cover the whole word. Without it "--" would
    // match each long option's line.
    for (const char* option :
         {"-X ", "--display=WHERE ", "--clock=HH:MM:SS.hh ", "--refresh=HZ ", "--unit-ms=MS ",
          "--frames=DIR ", "--record=FILE.gif ", "--quiet ", "--stats ", "--screensaver ",
          "--window-id=ID ", "--root ", "--window-console ", "--help ", "--version ", "-- "}) {
        // Counting, instead of stopping at the first match, also catches an option listed twice.
        int found = 0;
        for (const std::string& line : shown)
            found += line.rfind(std::string("  ") + option, 0) == 0;
        EXPECT_EQ(found, 1) << option;
    }
}

// The window as the whole console asks for the window, and for no other display.
TEST(Options, WindowConsoleIsTheWindows) {
    // The switch chooses the window display by itself, and naming that display as well, before or
    // after it, changes nothing. Another display is refused in either order, so the check cannot
    // depend on which argument came first.
    std::string error;
    for (const std::vector<std::string>& good :
         {std::vector<std::string>{"--window-console"},
          {"--display=window", "--window-console"},
          {"--window-console", "--display", "window", "--screensaver"}}) {
        const Options o = parsed(good, error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_TRUE(o.windowConsole);
        EXPECT_EQ(o.display, DisplayChoice::window);
    }
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--window-console", "--display=terminal"},
          {"--display=none", "--window-console"},
          {"--window-console=yes"}}) {
        parsed(bad, error);
        EXPECT_FALSE(error.empty()) << bad[0] << ' ' << bad.back();
    }
    // The implication runs one way: asking for the window does not ask for the console.
    EXPECT_FALSE(parsed({"--display=window"}, error).windowConsole);
}

// A given window (the command line's, else XSCREENSAVER_WINDOW) is drawn in
// by the window display, and makes the run a screensaver's.
TEST(Options, GivenWindowSettled) {
    // Settling is a second step after parsing, and it may change the window, the screensaver flag
    // and the display together. An id on the command line wins over the environment, so 7 beats
    // 0x600001. An empty variable counts as unset, but one that is no window id, "zz", is an
    // error.
    const struct {
        std::vector<std::string> arguments;
        const char* environment;  // XSCREENSAVER_WINDOW, null when unset
        std::uint32_t id;
        bool root;
        bool screensaver;
        DisplayChoice display;
        bool error;
    } cases[] = {
        {{}, nullptr, 0, false, false, DisplayChoice::automatic, false},
        {{}, "", 0, false, false, DisplayChoice::automatic, false},
        {{}, "0x600001", 0x600001, false, true, DisplayChoice::window, false},
        {{"--window-id=7"}, "0x600001", 7, false, true, DisplayChoice::window, false},
        // The screensaver's window stands in for the root it was asked to draw on.
        {{"--root"}, "0x600001", 0x600001, false, true, DisplayChoice::window, false},
        {{"--root"}, nullptr, 0, true, true, DisplayChoice::window, false},
        {{"--display=window"}, "99", 99, false, true, DisplayChoice::window, false},
        // The terminal asked for by name is not given up for the environment.
        {{"--display=terminal"}, "99", 0, false, false, DisplayChoice::terminal, false},
        {{"--display=none"}, "99", 0, false, false, DisplayChoice::none, false},
        {{"--display=terminal", "--root"}, nullptr, 0, true, false, DisplayChoice::terminal, true},
        {{"--window-id=9", "--display=none"}, nullptr, 9, false, false, DisplayChoice::none, true},
        {{}, "zz", 0, false, false, DisplayChoice::automatic, true},
    };
    for (const auto& c : cases) {
        std::string error;
        Options o = parsed(c.arguments, error);
        // Each of these lines parses without complaint, even "--display=terminal --root"; the
        // expected errors come from settling alone.
        ASSERT_TRUE(error.empty()) << error;
        error = settleGivenWindow(o, c.environment);
        // The label needs the null check, since appending a null pointer to a string is undefined.
        const std::string what = (c.arguments.empty() ? "" : c.arguments[0]) + " env " +
                                 (c.environment ? c.environment : "unset");
        EXPECT_EQ(!error.empty(), c.error) << what << ": " << error;
        // After a refusal the options are not looked at, so the remaining columns of those rows
        // are not tested.
        if (c.error) continue;
        EXPECT_EQ(o.window.id, c.id) << what;
        EXPECT_EQ(o.window.root, c.root) << what;
        EXPECT_EQ(o.screensaver, c.screensaver) << what;
        EXPECT_EQ(o.display, c.display) << what;
    }
}

}  // namespace
}  // namespace starfield
