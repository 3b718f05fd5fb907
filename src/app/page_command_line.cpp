/*
 * Reads a page's query string as a command line. queryArguments splits and decodes it into
 * arguments, parseCommandLine judges them by the ordinary rules, and parsePageCommandLine then
 * refuses options the page does not offer. The refresh helpers stand apart: one caps the rate
 * asked for, the other words the notice about it.
 */
#include "app/page_command_line.h"

#include <array>
#include <cstdio>

namespace starfield {

namespace {

constexpr std::array<std::string_view, 2> kPageOptions = {"clock", "refresh"};

// The -1 lets decode test both characters before it uses either value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// As a form sends it: "+" is a blank, %XX a byte; a stray "%" stays itself.
std::string decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%3A" gives 3 * 16 + 10 = 58, a colon.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> queryArguments(std::string_view query) {
    std::vector<std::string> arguments;
    bool optionsEnded = false;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view raw = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        if (raw.empty()) continue;
        // Decoded only after the split, so that an encoded "&" stays inside its item.
        std::string item = decode(raw);
        // name=value is an option, unless it was written as one already or
        // comes after "--".
        const std::size_t equals = item.find('=');
        // "clock=12:00:00.00" gains the dashes; "-X" and "=x" stay as they are.
        if (!optionsEnded && equals != std::string::npos && equals > 0 && item[0] != '-') {
            item = "--" + item;
        }
        if (item == "--") optionsEnded = true;
        arguments.push_back(std::move(item));
    }
    return arguments;
}

ParsedCommandLine parsePageCommandLine(std::string_view query) {
    const std::vector<std::string> arguments = queryArguments(query);
    ParsedCommandLine parsed = parseCommandLine(arguments);
    // A parse error is reported first, so an unknown option gets the parser's message.
    if (!parsed.error.empty()) return parsed;
    for (const std::string& argument : arguments) {
        if (argument == "--") break;
        if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) continue;
        // Without a '=' the count is huge and substr takes the rest.
        const std::string name = argument.substr(2, argument.find('=') - 2);
        bool taken = false;
        for (const std::string_view option : kPageOptions) taken = taken || name == option;
        if (!taken) {
            parsed.error = "option '--" + name + "' is not available in the page";
            return parsed;
        }
    }
    return parsed;
}

double pageRefreshHz(double askedHz) {
    return askedHz > kPageMaxRefreshHz ? kPageMaxRefreshHz : askedHz;
}

std::string pageRefreshNote(double askedHz) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "refresh=%g is more than the page can hold: it runs at %g pictures a second.",
                  askedHz, kPageMaxRefreshHz);
    return text;
}

}  // namespace starfield
