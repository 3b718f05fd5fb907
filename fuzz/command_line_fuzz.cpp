// The command line and the command tail. Input: the arguments, separated
// by NUL bytes; the whole input is also taken as a raw command tail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "services/command_tail.h"

namespace starfield {

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// What the tail rule promises: no leading blank, nothing from a CR or NUL
// on, no small letters, and the rule changes nothing the second time.
void checkTail(std::string_view raw) {
    const std::string tail = normaliseTail(raw);
    require(tail.size() <= raw.size());
    require(tail.empty() || tail[0] != ' ');
    for (char c : tail) require(c != '\r' && c != '\0' && !(c >= 'a' && c <= 'z'));
    require(normaliseTail(tail) == tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkTail(input);

    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size && arguments.size() < 64; ++i) {
        if (i == size || data[i] == 0) {
            arguments.emplace_back(input.substr(start, i - start));
            start = i + 1;
        }
    }
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    const Options& o = parsed.options;
    if (parsed.error.empty()) {
        checkTail(o.commandTail);
        require(o.refreshHz >= 1 && o.refreshHz <= 1000);
        require(!o.unitMs || (*o.unitMs >= 0 && *o.unitMs <= 10000));
        require(!o.framesDirectory || !o.framesDirectory->empty());
        require(!o.gifPath || !o.gifPath->empty());
    }
    // A time that is accepted is one the clock can show, written the same way.
    for (const std::string& a : arguments) {
        const auto hundredths = parseClock(a);
        if (!hundredths) continue;
        require(*hundredths >= 0 && *hundredths < 8'640'000);
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", *hundredths / 360000,
                      *hundredths / 6000 % 60, *hundredths / 100 % 60, *hundredths % 100);
        require(a == text);
    }
    return 0;
}

}  // namespace starfield
