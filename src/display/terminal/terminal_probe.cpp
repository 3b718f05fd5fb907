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
    std::optional<EvenCells> cells{};
    std::optional<std::pair<int, int>> guessedCellPx{};  // width, height
    // The cell of the terminal's own Unicode font (width, height): a cell of
    // another size is a font the user chose, which may have nothing beyond
    // Latin-1 (xterm -fn 5x7 or -fn 6x13 load the ISO 8859-1 fonts).
    std::optional<std::pair<int, int>> ownFontCellPx{};
    Queries queries = Queries::all;
    bool movesCursor = true;
};

using P = PixelProtocol;
using C = ColourDepth;
using E = TerminalEnvironment;

// The cells that terminals draw evenly. Those that draw block elements and
// sextants themselves; those whose bitmap fonts have braille and quadrants
// but no sextants (xterm's 5x7 and 6x13 among them); and the rest, where the
// braille dots of an outline font fall unevenly in the cell and sextants
// may be missing from the font: quadrants, which terminals draw themselves
// or fonts have. The Linux console's fonts may lack even the quadrants.
constexpr EvenCells kOwnBlockDrawing{
    .quadrants = true, .sextants = true, .braille = false, .ownBlockDrawing = true};
constexpr EvenCells kOwnQuadrants{
    .quadrants = true, .sextants = false, .braille = false, .ownBlockDrawing = true};
constexpr EvenCells kBitmapFonts{.quadrants = true, .sextants = false, .braille = true};
constexpr EvenCells kQuadrantsOnly{.quadrants = true, .sextants = false, .braille = false};
constexpr EvenCells kHalfBlocksOnly{.quadrants = false, .sextants = false, .braille = false};
constexpr EvenCells kNoGlyphs{
    .halfBlocks = false, .quadrants = false, .sextants = false, .braille = false};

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
                  .colours = C::direct,
                  .cells = kOwnBlockDrawing},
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
                  .colours = C::direct,
                  .cells = kOwnBlockDrawing},
    KnownTerminal{.name = "Alacritty",
                  .term = "alacritty",
                  .variable = &E::alacritty,
                  .colours = C::direct,
                  .cells = kOwnQuadrants},
    KnownTerminal{.name = "mlterm", .term = "mlterm", .termIsPrefix = true, .pixels = P::sixel},
    KnownTerminal{.name = "yaft", .term = "yaft-256color", .pixels = P::sixel},
    KnownTerminal{.name = "iTerm2", .termProgram = "iTerm.app", .pixels = P::sixel},
    KnownTerminal{.name = "mintty", .termProgram = "mintty", .pixels = P::sixel},
    // xterm before the terminals that a user may start from it, which
    // inherit its variable: its cells are the safe ones.
    KnownTerminal{.name = "xterm",
                  .variable = &E::xterm,
                  .cells = kBitmapFonts,
                  .ownFontCellPx = std::pair{6, 13}},
    KnownTerminal{.name = "rxvt", .term = "rxvt", .termIsPrefix = true, .cells = kBitmapFonts},
    KnownTerminal{.name = "Konsole", .variable = &E::konsole, .cells = kOwnBlockDrawing},
    KnownTerminal{
        .name = "VTE", .variable = &E::vte, .colours = C::direct, .cells = kOwnBlockDrawing},
    KnownTerminal{.name = "Linux console",
                  .term = "linux",
                  .colours = C::indexed16,
                  .cells = kHalfBlocksOnly,
                  .guessedCellPx = std::pair{8, 16},
                  .queries = Queries::primaryAttributesOnly},
    KnownTerminal{.name = "dumb",
                  .term = "dumb",
                  .colours = C::indexed16,
                  .queries = Queries::none,
                  .movesCursor = false},
    KnownTerminal{.name = "Emacs shell",
                  .term = "emacs",
                  .colours = C::indexed16,
                  .queries = Queries::none,
                  .movesCursor = false},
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

std::optional<std::pair<int, int>> guessedCellFromEnvironment(const TerminalEnvironment& e) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (t.guessedCellPx && match(t, e) != Match::no) return t.guessedCellPx;
    }
    return std::nullopt;
}

// The cells drawn evenly by the terminal, with a cell of this size in
// pixels (0: not known).
EvenCells evenCellsFromEnvironment(const TerminalEnvironment& e, int cellWidthPx,
                                   int cellHeightPx) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (!t.cells || match(t, e) == Match::no) continue;
        const bool otherFont = t.ownFontCellPx && cellWidthPx > 0 &&
                               *t.ownFontCellPx != std::pair{cellWidthPx, cellHeightPx};
        return otherFont ? kNoGlyphs : *t.cells;
    }
    return kQuadrantsOnly;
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
    e.xterm = std::getenv("XTERM_VERSION") != nullptr;
    e.konsole = std::getenv("KONSOLE_VERSION") != nullptr;
    e.alacritty = std::getenv("ALACRITTY_WINDOW_ID") != nullptr;
    e.tmux = std::getenv("TMUX") != nullptr;
    e.noColour = !variable("NO_COLOR").empty();
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        e.locale = variable(name);
        if (!e.locale.empty()) break;
    }
    return e;
}

void collectReply(TerminalReplies& r, const TerminalReply& reply, const TerminalSize& cellsNow) {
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
            r.textAreaCells = std::pair{cellsNow.rows, cellsNow.columns};
            break;
    }
}

bool movesCursor(const TerminalEnvironment& environment) {
    for (const KnownTerminal& t : kKnownTerminals) {
        if (!t.movesCursor && match(t, environment) != Match::no) return false;
    }
    return true;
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
    // A terminal that does not parse a query may show its last characters
    // (qterminal shows the "p" of the synchronized output query): the cursor
    // is put back where the queries began and the rest of its line erased,
    // before the title is written there.
    queries += kSaveCursor;
    queries += kCellSizeQuery;
    queries += kTextAreaQuery;
    queries += kSynchronizedOutputQuery;
    queries += kPrimaryAttributesQuery;
    queries += kRestoreCursor;
    queries += kEraseLineRight;
    return queries;
}

std::string sizeQueries(const TerminalReplies& replies) {
    std::string queries;
    if (replies.cellSizePixels) queries += kCellSizeQuery;
    if (replies.textAreaPixels) queries += kTextAreaQuery;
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
        // The text area of the size it was answered for: a resize since
        // changes the cells, not their pixels.
        const auto [rows, columns] =
            replies.textAreaCells.first > 0 ? replies.textAreaCells : std::pair{t.rows, t.columns};
        t.cellHeightPx = replies.textAreaPixels->first / rows;
        t.cellWidthPx = replies.textAreaPixels->second / std::max(columns, 1);
    }
    // Not believable (a window of a few pixels, a cell wider than tall, or
    // of more than kMaxCellPixels): guessed instead.
    const bool believable = t.cellWidthPx > 0 && t.cellHeightPx > 0 &&
                            t.cellWidthPx <= kMaxCellPixels && t.cellHeightPx <= kMaxCellPixels &&
                            t.cellHeightPx * 10 >= t.cellWidthPx * 12 &&
                            t.cellHeightPx <= t.cellWidthPx * 4;
    if (!believable) t.cellWidthPx = t.cellHeightPx = 0;
    t.evenCells = evenCellsFromEnvironment(environment, t.cellWidthPx, t.cellHeightPx);
    if (const auto guess = guessedCellFromEnvironment(environment)) {
        t.guessedCellWidthPx = guess->first;
        t.guessedCellHeightPx = guess->second;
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
