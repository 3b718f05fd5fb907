// The web page's query string as its command line: name=value items are
// options, only clock and refresh among them, the rest is the command tail.
#include "app/page_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace starfield {

namespace {

using Arguments = std::vector<std::string>;

TEST(PageCommandLine, QueryItemsBecomeArguments) {
    const struct {
        const char* query;
        Arguments expected;
    } cases[] = {
        {"", {}},
        {"-X", {"-X"}},
        {"-x&clock=12:00:00.00", {"-x", "--clock=12:00:00.00"}},
        {"clock=12%3A00%3A00.00&&refresh=35", {"--clock=12:00:00.00", "--refresh=35"}},
        {"--refresh=10", {"--refresh=10"}},
        {"+-X", {" -X"}},           // a form's "+" is a blank
        {"a%2", {"a%2"}},           // a stray "%" stays itself
        {"--&a=b", {"--", "a=b"}},  // after "--" even name=value is the tail
        {"=x", {"=x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(queryArguments(c.query), c.expected) << c.query;
}

TEST(PageCommandLine, TakesTheTailClockAndRefresh) {
    const ParsedCommandLine parsed = parsePageCommandLine("-X&clock=12:00:00.00&refresh=35");
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.commandTail, "-X");
    EXPECT_EQ(parsed.options.clockHundredths, 4'320'000);
    EXPECT_DOUBLE_EQ(parsed.options.refreshHz, 35.0);
    // Several words are joined by blanks, as the program's own tail is.
    EXPECT_EQ(parsePageCommandLine("-X&more").options.commandTail, "-X more");
}

TEST(PageCommandLine, RefusesWhatMakesNoSenseInAPageAndBadValues) {
    const struct {
        const char* query;
        const char* error;
    } cases[] = {
        {"display=none", "option '--display' is not available in the page"},
        {"frames=out", "option '--frames' is not available in the page"},
        {"record=a.gif", "option '--record' is not available in the page"},
        {"unit-ms=5", "option '--unit-ms' is not available in the page"},
        {"--stats", "option '--stats' is not available in the page"},
        {"--help", "option '--help' is not available in the page"},
        {"colour=red", "unknown option '--colour'"},
        {"clock=25:00:00.00", "--clock must be HH:MM:SS.hh up to 23:59:59.99, not '25:00:00.00'"},
        {"refresh=0", "--refresh must be from 1 to 1000 Hz, not '0'"},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePageCommandLine(c.query).error, c.error) << c.query;
}

// The page's timers hold at most 200 pictures a second: a faster refresh
// runs at 200, and the page says so; 200 and less run as asked.
TEST(PageCommandLine, RefreshIsCappedAtWhatThePageHolds) {
    EXPECT_EQ(pageRefreshHz(70), 70);
    EXPECT_EQ(pageRefreshHz(200), 200);
    EXPECT_EQ(pageRefreshHz(200.5), 200);
    EXPECT_EQ(pageRefreshHz(1000), 200);
    EXPECT_EQ(pageRefreshNote(1000),
              "refresh=1000 is more than the page can hold: it runs at 200 pictures a second.");
}

}  // namespace

}  // namespace starfield
