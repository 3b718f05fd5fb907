#pragma once
// Turns the bytes a terminal sends into keystrokes as the PC keyboard
// reports them (character code and extended code), one keystroke at a time.
// It also swallows the terminal's answers to capability queries, which
// arrive mixed in with the keys, and keeps what they said.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_source.h"

// What the terminal answered to the queries sent at start-up.
struct TerminalReplies {
    bool primaryAttributesSeen = false;      // CSI ? ... c
    std::string primaryAttributes;            // its parameters, e.g. "62;4;22"
    bool kittyGraphicsAnswered = false;       // ESC _G ... ; OK ESC \ before the DA1 reply
    bool kittyGraphicsOk = false;
    std::optional<int> synchronizedOutputMode;  // CSI ? 2026 ; m $ y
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

    const TerminalReplies& replies() const { return replies_; }

private:
    std::string held_;
    std::int64_t lastByteNs_ = 0;
    std::deque<Keystroke> ready_;
    TerminalReplies replies_;
};
