#pragma once
// The web page's command line: its query string. An item name=value is the
// option --name=value, and only the options that make sense in a page are
// taken (clock and refresh); every other item is a word of the command tail,
// so ?-X skips the title screen and ?-X&clock=12:00:00.00 repeats a run.
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"

namespace starfield {

// The items of the query (without its "?"), percent-decoded, as arguments.
std::vector<std::string> queryArguments(std::string_view query);

// The options of the query; error says why it is refused.
ParsedCommandLine parsePageCommandLine(std::string_view query);

// The most pictures a second the page holds: its timers wake it at most
// about every 4 ms, so that a faster refresh would only fall behind.
constexpr double kPageMaxRefreshHz = 200;

// The refresh the page runs at for the one asked for: at most kPageMaxRefreshHz.
double pageRefreshHz(double askedHz);

// The line the page shows when it runs slower than asked.
std::string pageRefreshNote(double askedHz);

}  // namespace starfield
