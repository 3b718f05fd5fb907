#pragma once
// The command line: the program's own long options are taken out; the rest,
// joined by single blanks, is the command tail.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/display_choice.h"

namespace starfield {

struct Options {
    DisplayChoice display = DisplayChoice::automatic;
    std::optional<std::int32_t> clockHundredths;  // --clock, hundredths since midnight
    double refreshHz = 70.0;
    std::optional<double> unitMs;
    std::optional<std::string> framesDirectory;
    std::optional<std::string> gifPath;
    bool stats = false;
    bool help = false;
    bool version = false;
    std::string commandTail;
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is good
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

// HH:MM:SS.hh, 00:00:00.00 to 23:59:59.99, as hundredths since midnight.
std::optional<std::int32_t> parseClock(const std::string& text);

std::string usageText();
std::string versionText();

}  // namespace starfield
