#include "display/terminal/terminal_probe.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

// Which queries a terminal can take without showing them as text.
enum class Queries : std::uint8_t { all, primaryAttributesOnly, none };

// A terminal known by its environment, and what that alone says of it.
struct KnownTerminal {
    const char* name;
    const char* term = nullptr;  // TERM equals this (nullptr: TERM says nothing)
    bool termIsPrefix = false;   // ... or starts with it
    std::string_view termProgram{};
    bool TerminalEnvironment::*variable = nullptr;  // set in the environment
    std::optional<PixelProtocol> pixels{};
    std::optional<ColourDepth> colours{};
    Queries queries = Queries::all;
};

using P = PixelProtocol;
using C = ColourDepth;
using E = TerminalEnvironment;

// The first terminal that matches with an opinion decides, in this order:
// a multiplexer passes no pixels unasked, whatever runs around it.
const std::array kKnownTerminals = {
    KnownTerminal{.name = "tmux",
                  .term = "tmux",
                  .termIsPrefix = true,
                  .variable = &E::tmux,
                  .pixels = P::none},
    KnownTerminal{.name = "GNU screen",
                  .term = "screen",
                  .termIsPrefix = true,
                  .pixels = P::none,
                  .colours = C::indexed16},
    KnownTerminal{.name = "kitty",
                  .term = "xterm-kitty",
                  .variable = &E::kittyWindow,
                  .pixels = P::kitty,
                  .colours = C::direct},
    KnownTerminal{.name = "Ghostty",
                  .term = "xterm-ghostty",
                  .termProgram = "ghostty",
                  .pixels = P::kitty,
                  .colours = C::direct},
    KnownTerminal{
        .name = "WezTerm", .termProgram = "WezTerm", .pixels = P::kitty, .colours = C::direct},
    KnownTerminal{.name = "foot",
                  .term = "foot",
                  .termIsPrefix = true,
                  .pixels = P::sixel,
                  .colours = C::direct},
    KnownTerminal{.name = "mlterm", .term = "mlterm", .termIsPrefix = true, .pixels = P::sixel},
    KnownTerminal{.name = "yaft", .term = "yaft-256color", .pixels = P::sixel},
    KnownTerminal{.name = "iTerm2", .termProgram = "iTerm.app", .pixels = P::sixel},
    KnownTerminal{.name = "mintty", .termProgram = "mintty", .pixels = P::sixel},
    KnownTerminal{.name = "VTE", .variable = &E::vte, .colours = C::direct},
    KnownTerminal{.name = "Linux console",
                  .term = "linux",
                  .colours = C::indexed16,
                  .queries = Queries::primaryAttributesOnly},
    KnownTerminal{
        .name = "dumb", .term = "dumb", .colours = C::indexed16, .queries = Queries::none},
    KnownTerminal{.name = "ANSI", .term = "ansi", .colours = C::indexed16},
    KnownTerminal{.name = "DEC VT", .term = "vt", .termIsPrefix = true, .colours = C::indexed16},
    KnownTerminal{.name = "syscons", .term = "cons25", .colours = C::indexed16},
    KnownTerminal{.name = "no TERM", .term = "", .colours = C::indexed16},
};

// How a terminal was recognised: its own variables outrank TERM's colour
// suffix, which outranks the name in TERM (screen-256color has 256 colours).
enum class Match : std::uint8_t { no, byTerm, byOwnVariable };

// The ';'-separated fields of the primary attributes that announce a
// pixel protocol.
struct AttributeRule {
    std::string_view field;
    PixelProtocol pixels;
};
constexpr std::array kAttributeRules = {AttributeRule{"4", P::sixel}};

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

Match match(const KnownTerminal& t, const TerminalEnvironment& e) {
    if ((t.variable && e.*t.variable) ||
        (!t.termProgram.empty() && e.termProgram == t.termProgram)) {
        return Match::byOwnVariable;
    }
    if (t.term == nullptr) return Match::no;
    const std::string_view term = t.term;
    const bool named =
        t.termIsPrefix ? std::string_view(e.term).substr(0, term.size()) == term : e.term == term;
    return named ? Match::byTerm : Match::no;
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

PixelProtocol pixelsFromEnvironment(const TerminalEnvironment& e) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (t.pixels && match(t, e) != Match::no) return *t.pixels;
    }
    return P::none;
}

std::optional<ColourDepth> coloursMatched(const TerminalEnvironment& e, Match how) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (t.colours && match(t, e) == how) return t.colours;
    }
    return std::nullopt;
}

ColourDepth coloursFromEnvironment(const TerminalEnvironment& e) {
    if (e.colorTerm == "truecolor" || e.colorTerm == "24bit") return C::direct;
    if (const auto own = coloursMatched(e, Match::byOwnVariable)) return *own;
    if (contains(e.term, "256color")) return C::indexed256;
    return coloursMatched(e, Match::byTerm).value_or(C::indexed256);
}

Queries queriesFor(const TerminalEnvironment& e) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (t.queries != Queries::all && match(t, e) != Match::no) return t.queries;
    }
    return Queries::all;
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
    e.noColour = !variable("NO_COLOR").empty();
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        e.locale = variable(name);
        if (!e.locale.empty()) break;
    }
    return e;
}

void collectReply(TerminalReplies& r, const TerminalReply& reply) {
    switch (reply.kind) {
        case TerminalReply::Kind::primaryAttributes:
            r.primaryAttributesSeen = true;
            ++r.primaryAttributesCount;
            r.primaryAttributes = reply.text;
            break;
        case TerminalReply::Kind::kittyGraphics:
            r.kittyGraphicsAnswered = true;
            r.kittyGraphicsOk = reply.ok;
            break;
        case TerminalReply::Kind::synchronizedOutput: r.synchronizedOutputMode = reply.first; break;
        case TerminalReply::Kind::cellSizePixels:
            r.cellSizePixels = std::pair{reply.first, reply.second};
            break;
        case TerminalReply::Kind::textAreaPixels:
            r.textAreaPixels = std::pair{reply.first, reply.second};
            break;
    }
}

std::string capabilityQueries(const TerminalEnvironment& environment) {
    switch (queriesFor(environment)) {
        case Queries::none: return {};
        case Queries::primaryAttributesOnly: return std::string(kPrimaryAttributesQuery);
        case Queries::all: break;
    }
    // An APC string is shown as text by terminals that do not know it (rxvt)
    // and taken as a title by multiplexers: only a terminal known to have
    // kitty graphics gets the kitty query.
    std::string queries;
    if (pixelsFromEnvironment(environment) == P::kitty) queries += kKittyGraphicsQuery;
    queries += kCellSizeQuery;
    queries += kTextAreaQuery;
    queries += kSynchronizedOutputQuery;
    queries += kPrimaryAttributesQuery;
    return queries;
}

TerminalCapabilities decideCapabilities(const TerminalReplies& replies,
                                        const TerminalEnvironment& environment,
                                        const TerminalSize& size) {
    TerminalCapabilities t;
    t.columns = size.columns > 0 ? size.columns : 80;
    t.rows = size.rows > 0 ? size.rows : 24;
    t.colours = environment.noColour ? ColourDepth::none : coloursFromEnvironment(environment);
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
    if (t.cellWidthPx > kMaxCellPixels || t.cellHeightPx > kMaxCellPixels) {
        t.cellWidthPx = t.cellHeightPx = 0;  // not believable: guessed instead
    }
    t.columns = std::min(t.columns, kMaxCellsASide);
    t.rows = std::min(t.rows, kMaxCellsASide);
    const bool synchronized =
        replies.synchronizedOutputMode &&
        (*replies.synchronizedOutputMode == 1 || *replies.synchronizedOutputMode == 2);
    t.synchronizedOutput = synchronized;
    if (replies.kittyGraphicsAnswered && replies.kittyGraphicsOk) {
        t.pixels = P::kitty;
    } else if (replies.primaryAttributesSeen) {
        // The answers say it all: what did not answer before them has not got it.
        for (const AttributeRule& rule : kAttributeRules) {
            if (hasField(replies.primaryAttributes, rule.field)) {
                t.pixels = rule.pixels;
                break;
            }
        }
    } else {
        t.pixels = pixelsFromEnvironment(environment);
    }
    return t;
}

}  // namespace starfield
