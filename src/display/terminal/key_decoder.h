#pragma once
// Turns the bytes a terminal sends into keystrokes as the PC keyboard
// reports them (character code and extended code), one keystroke at a time,
// and into the terminal's answers to capability queries, which arrive mixed
// in with the keys: both come out in the order they came.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "host/key_source.h"

namespace starfield {

// One answer of the terminal to a query sent at start-up.
struct TerminalReply {
    enum class Kind : std::uint8_t {
        primaryAttributes,   // CSI ? ... c; text: its parameters, e.g. "62;4;22"
        kittyGraphics,       // ESC _G ... ; message ESC \; ok: the message is OK
        synchronizedOutput,  // CSI ? 2026 ; m $ y; first: m
        cellSizePixels,      // CSI 6 ; height ; width t
        textAreaPixels,      // CSI 4 ; height ; width t
    };
    Kind kind = Kind::primaryAttributes;
    std::string text;
    int first = 0;
    int second = 0;
    bool ok = false;
};

// What the decoder makes of the bytes: a keystroke or an answer.
struct TerminalInput {
    enum class Kind : std::uint8_t { keystroke, reply } kind = Kind::keystroke;
    Keystroke keystroke{0, 0};
    TerminalReply reply;
};

class TerminalKeyDecoder {
public:
    // A lone Esc is told from the start of a sequence once this long has
    // passed without a new byte.
    static constexpr std::int64_t kQuietNs = 50'000'000;

    // Bytes as read from the terminal, at monotonic time nowNs.
    void feed(std::string_view bytes, std::int64_t nowNs);

    // The next whole keystroke or answer, if one is decided by nowNs. A
    // sequence with no key of its own is consumed whole and comes out as the
    // keystroke {0, 0}, which gives the empty key string.
    std::optional<TerminalInput> next(std::int64_t nowNs);

    // Bytes are held that may still become a longer sequence; they are
    // decided at decideAtNs() whatever follows.
    bool undecided() const;
    std::int64_t decideAtNs() const;

    // Drops everything held (the type-ahead is emptied).
    void clear();

    // Bytes held that are not decided yet; never more than one sequence.
    std::size_t heldBytes() const { return held_.size(); }

    // Whole keystrokes kept waiting at most; more are dropped, as the PC
    // drops keys typed into a full type-ahead, but for Esc, which is kept
    // in the place of the newest. Answers are never dropped.
    static constexpr std::size_t kTypeAheadLimit = 256;

private:
    // What is left of an overlong sequence after its first bytes were taken.
    enum class Skipping : std::uint8_t { nothing, controlSequence, string };

    void keepEscape(Keystroke escape);
    // Decodes what is held, from the front; with timedOut, even what could
    // still grow into a longer sequence.
    void decide(bool timedOut);

    std::string held_;
    std::int64_t lastByteNs_ = 0;
    std::deque<TerminalInput> ready_;
    std::size_t readyKeystrokes_ = 0;
    Skipping skipping_ = Skipping::nothing;
};

}  // namespace starfield
