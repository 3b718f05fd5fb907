#include "display/terminal/terminal_probe.h"

#include <cstdlib>
#include <string_view>

namespace starfield {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// One of the ';'-separated fields of the primary attributes equals `field`.
bool hasField(std::string_view fields, std::string_view field) {
    while (!fields.empty()) {
        const auto semicolon = fields.find(';');
        if (fields.substr(0, semicolon) == field) return true;
        if (semicolon == std::string_view::npos) break;
        fields.remove_prefix(semicolon + 1);
    }
    return false;
}

bool isLinuxConsole(const TerminalEnvironment& e) { return e.term == "linux"; }

// Known from the environment alone.
PixelProtocol pixelsFromEnvironment(const TerminalEnvironment& e) {
    if (e.tmux || startsWith(e.term, "screen") || startsWith(e.term, "tmux")) {
        return PixelProtocol::none;  // a multiplexer passes neither unasked
    }
    if (e.kittyWindow || e.term == "xterm-kitty" || e.term == "xterm-ghostty" ||
        e.termProgram == "ghostty" || e.termProgram == "WezTerm") {
        return PixelProtocol::kitty;
    }
    if (startsWith(e.term, "foot") || startsWith(e.term, "mlterm") || e.term == "yaft-256color" ||
        e.termProgram == "iTerm.app" || e.termProgram == "mintty") {
        return PixelProtocol::sixel;
    }
    return PixelProtocol::none;
}

ColourDepth coloursFromEnvironment(const TerminalEnvironment& e) {
    if (e.colorTerm == "truecolor" || e.colorTerm == "24bit") return ColourDepth::direct;
    if (e.kittyWindow || e.term == "xterm-kitty" || e.term == "xterm-ghostty" ||
        startsWith(e.term, "foot") || e.termProgram == "WezTerm" || e.vte) {
        return ColourDepth::direct;
    }
    if (contains(e.term, "256color")) return ColourDepth::indexed256;
    if (isLinuxConsole(e) || e.term == "screen" || e.term == "ansi" || startsWith(e.term, "vt") ||
        e.term == "cons25" || e.term == "dumb" || e.term.empty()) {
        return ColourDepth::indexed16;
    }
    return ColourDepth::indexed256;
}

bool unicodeLocale(const TerminalEnvironment& e) {
    return contains(e.locale, "UTF-8") || contains(e.locale, "utf8") ||
           contains(e.locale, "UTF8") || contains(e.locale, "utf-8");
}

}  // namespace

TerminalEnvironment TerminalEnvironment::fromProcess() {
    TerminalEnvironment e;
    e.term = variable("TERM");
    e.colorTerm = variable("COLORTERM");
    e.termProgram = variable("TERM_PROGRAM");
    e.kittyWindow = std::getenv("KITTY_WINDOW_ID") != nullptr;
    e.vte = std::getenv("VTE_VERSION") != nullptr;
    e.tmux = std::getenv("TMUX") != nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        e.locale = variable(name);
        if (!e.locale.empty()) break;
    }
    return e;
}

bool queriesAreSafe(const TerminalEnvironment& environment) {
    return !isLinuxConsole(environment) && environment.term != "dumb";
}

std::string capabilityQueries(const TerminalEnvironment& environment) {
    if (environment.term == "dumb") return {};
    if (!queriesAreSafe(environment)) return "\x1b[c";
    return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
           "\x1b[16t\x1b[14t"
           "\x1b[?2026$p"
           "\x1b[c";
}

TerminalCapabilities decideCapabilities(const TerminalReplies& replies,
                                        const TerminalEnvironment& environment,
                                        const TerminalSize& size) {
    TerminalCapabilities t;
    t.columns = size.columns > 0 ? size.columns : 80;
    t.rows = size.rows > 0 ? size.rows : 24;
    t.colours = coloursFromEnvironment(environment);
    t.unicode = unicodeLocale(environment);
    // Cell size: the driver's pixel size, else the terminal's answers.
    if (size.widthPx > 0 && size.heightPx > 0) {
        t.cellWidthPx = size.widthPx / t.columns;
        t.cellHeightPx = size.heightPx / t.rows;
    }
    if (replies.cellSizePixels && replies.cellSizePixels->first > 0 &&
        replies.cellSizePixels->second > 0) {
        t.cellHeightPx = replies.cellSizePixels->first;
        t.cellWidthPx = replies.cellSizePixels->second;
    } else if (t.cellWidthPx == 0 && replies.textAreaPixels && replies.textAreaPixels->first > 0 &&
               replies.textAreaPixels->second > 0) {
        t.cellHeightPx = replies.textAreaPixels->first / t.rows;
        t.cellWidthPx = replies.textAreaPixels->second / t.columns;
    }
    const bool synchronized =
        replies.synchronizedOutputMode &&
        (*replies.synchronizedOutputMode == 1 || *replies.synchronizedOutputMode == 2);
    t.synchronizedOutput = synchronized;
    if (replies.kittyGraphicsAnswered && replies.kittyGraphicsOk) {
        t.pixels = PixelProtocol::kitty;
    } else if (replies.primaryAttributesSeen) {
        // The answers say it all: what did not answer before them has not got it.
        if (hasField(replies.primaryAttributes, "4")) t.pixels = PixelProtocol::sixel;
    } else {
        t.pixels = pixelsFromEnvironment(environment);
    }
    return t;
}

}  // namespace starfield
