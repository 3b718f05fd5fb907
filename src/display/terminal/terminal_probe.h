#pragma once
// What the terminal can do: the queries sent to it at start-up, what its
// answers said, and the decision from them, or, where it did not answer,
// from what the environment says about it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "display/terminal/key_decoder.h"
#include "display/terminal/render/terminal_capabilities.h"

namespace starfield {

// The environment variables that name the terminal.
struct TerminalEnvironment {
    std::string term;          // TERM
    std::string colorTerm;     // COLORTERM
    std::string termProgram;   // TERM_PROGRAM
    bool kittyWindow = false;  // KITTY_WINDOW_ID is set
    bool vte = false;          // VTE_VERSION is set
    bool xterm = false;        // XTERM_VERSION is set
    bool konsole = false;      // KONSOLE_VERSION is set
    bool alacritty = false;    // ALACRITTY_WINDOW_ID is set
    bool tmux = false;         // TMUX is set
    bool noColour = false;     // NO_COLOR is set and not empty
    std::string locale;        // LC_ALL, else LC_CTYPE, else LANG

    static TerminalEnvironment fromProcess();
};

// The size as the terminal driver reports it (pixels 0 when unknown).
struct TerminalSize {
    int columns = 80;
    int rows = 24;
    int widthPx = 0;
    int heightPx = 0;
};

// What the terminal answered to the queries, collected as the answers come.
struct TerminalReplies {
    bool primaryAttributesSeen = false;
    std::uint64_t primaryAttributesCount = 0;  // every one: the start-up's, then each fence's
    std::string primaryAttributes;             // its parameters, e.g. "62;4;22"
    bool kittyGraphicsAnswered = false;        // before the primary attributes
    bool kittyGraphicsOk = false;
    std::optional<int> synchronizedOutputMode;
    std::optional<std::pair<int, int>> cellSizePixels;  // height, width
    std::optional<std::pair<int, int>> textAreaPixels;  // height, width
    std::pair<int, int> textAreaCells{};                // rows, columns it was answered at
};

// Collects one answer; cellsNow is the size that the run last knew, which
// the text area's answer belongs to (0 columns: the size when it is used).
void collectReply(TerminalReplies& replies, const TerminalReply& reply,
                  const TerminalSize& cellsNow = {0, 0, 0, 0});

// The queries of the cell's and the text area's pixels, asked again after
// a resize of a terminal that answered them, as a zoom changes them.
std::string sizeQueries(const TerminalReplies& replies);

// False for a terminal whose TERM says that it moves no cursor (dumb, the
// Emacs shell's emacs): it gets no escape sequence at all.
bool movesCursor(const TerminalEnvironment& environment);

// The queries, in the order sent: kitty graphics (only where the
// environment names a terminal that has it, outside a multiplexer), cell and
// text-area size, synchronized output, and last the primary attributes,
// which every terminal answers, so that its answer closes the others.
std::string capabilityQueries(const TerminalEnvironment& environment);

// No screen has more cells a side than this, nor cells of more pixels a
// side: a larger size reported is taken as the bound (the picture is laid
// out for it), so that a bogus size cannot exhaust memory.
constexpr int kMaxCellsASide = 2000;
constexpr int kMaxCellPixels = 200;

// The capabilities from the answers so far (all of them once the primary
// attributes have come), else from the environment.
TerminalCapabilities decideCapabilities(const TerminalReplies& replies,
                                        const TerminalEnvironment& environment,
                                        const TerminalSize& size);

}  // namespace starfield
