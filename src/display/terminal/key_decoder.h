#pragma once
// Turns the bytes a terminal sends into keystrokes as the PC keyboard
// reports them (character code and extended code), one keystroke at a time.
// It also swallows the terminal's answers to capability queries, which
// arrive mixed in with the keys, and keeps what they said.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/key_source.h"

namespace starfield {

// What the terminal answered to the queries sent at start-up.
struct TerminalReplies {
    bool primaryAttributesSeen = false;  // CSI ? ... c
    std::string primaryAttributes;       // its parameters, e.g. "62;4;22"
    bool kittyGraphicsAnswered = false;  // ESC _G ... ; OK ESC \ before the DA1 reply
    bool kittyGraphicsOk = false;
    std::optional<int> synchronizedOutputMode;          // CSI ? 2026 ; m $ y
    std::optional<std::pair<int, int>> cursorPosition;  // CSI row ; column R
    std::optional<std::pair<int, int>> cellSizePixels;  // CSI 6 ; height ; width t
    std::optional<std::pair<int, int>> textAreaPixels;  // CSI 4 ; height ; width t
};

class TerminalKeyDecoder {
public:
    // A lone Esc is told from the start of a sequence once this long has
    // passed without a new byte.
    static constexpr std::int64_t kQuietNs = 50'000'000;

    // Bytes as read from the terminal, at monotonic time nowNs.
    void feed(std::string_view bytes, std::int64_t nowNs);

    // The next whole keystroke, if one is decided by nowNs. A sequence with
    // no key of its own is consumed whole and comes out as {0, 0}, which
    // gives the empty key string.
    std::optional<Keystroke> next(std::int64_t nowNs);

    // Bytes are held that may still become a longer sequence; they are
    // decided at decideAtNs() whatever follows.
    bool undecided() const;
    std::int64_t decideAtNs() const;

    // Drops everything held (the type-ahead is emptied).
    void clear();

    // The next CSI row ; column R is the answer to a cursor position query,
    // not a modified F3 (which some terminals send in the same form).
    void expectCursorReport() { cursorReportExpected_ = true; }

    // Bytes held that are not decided yet; never more than one sequence.
    std::size_t heldBytes() const { return held_.size(); }

    const TerminalReplies& replies() const { return replies_; }

    // Whole keystrokes kept waiting at most; more are dropped, as the PC
    // drops keys typed into a full type-ahead.
    static constexpr std::size_t kTypeAheadLimit = 256;

private:
    // What is left of an overlong sequence after its first bytes were taken.
    enum class Skipping : std::uint8_t { nothing, controlSequence, string };

    // Decodes what is held, from the front; with timedOut, even what could
    // still grow into a longer sequence.
    void decide(bool timedOut);

    std::string held_;
    std::int64_t lastByteNs_ = 0;
    std::deque<Keystroke> ready_;
    TerminalReplies replies_;
    bool cursorReportExpected_ = false;
    Skipping skipping_ = Skipping::nothing;
};

}  // namespace starfield
