// The command line's screensaver options and the window a run is given.
#include "app/options.h"

#include <gtest/gtest.h>

namespace starfield {
namespace {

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
    EXPECT_FALSE(o.window.any());
    o = parsed({"--window-id", "0x2a"}, error);
    EXPECT_EQ(o.window.id, 42u);
    o = parsed({"--root"}, error);
    EXPECT_TRUE(o.window.root);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--window-id=x"},
                                                {"--window-id"},
                                                {"--screensaver=1"},
                                                {"--root=yes"},
                                                {"--root", "--window-id=5"}}) {
        parsed(bad, error);
        EXPECT_FALSE(error.empty()) << bad[0];
    }
}

// A given window (the command line's, else XSCREENSAVER_WINDOW) is drawn in
// by the window display, and makes the run a screensaver's.
TEST(Options, GivenWindowSettled) {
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
        ASSERT_TRUE(error.empty()) << error;
        error = settleGivenWindow(o, c.environment);
        const std::string what = (c.arguments.empty() ? "" : c.arguments[0]) + " env " +
                                 (c.environment ? c.environment : "unset");
        EXPECT_EQ(!error.empty(), c.error) << what << ": " << error;
        if (c.error) continue;
        EXPECT_EQ(o.window.id, c.id) << what;
        EXPECT_EQ(o.window.root, c.root) << what;
        EXPECT_EQ(o.screensaver, c.screensaver) << what;
        EXPECT_EQ(o.display, c.display) << what;
    }
}

}  // namespace
}  // namespace starfield
