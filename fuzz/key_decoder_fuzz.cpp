// The terminal key decoder on arbitrary bytes, in arbitrary pieces, at
// arbitrary times. Input: one byte that is not read, then records of a control byte (low 3 bits:
// keystrokes to take after the piece; the rest: the pause before it in 4 ms steps), a length byte
// (1 to 64) and the piece itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/terminal/key_decoder.h"
#include "services/keyboard.h"

namespace starfield {

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::size_t kMostHeld = 1024;  // the longest string a terminal answer may be

void require(bool condition) {
    if (!condition) std::abort();
}

void check(Keystroke k) {
    const std::string key = translateKeystroke(k);
    require(key.size() <= 2);
    if (key.size() == 2) require(key[0] == '\0' && extendedCodeDelivered(k.extended));
}

struct Piece {
    std::string bytes;
    std::int64_t pauseNs;
    unsigned takes;
};

bool same(const std::vector<TerminalInput>& a, const std::vector<TerminalInput>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Keystroke& x = a[i].keystroke;
        const Keystroke& y = b[i].keystroke;
        const TerminalReply& p = a[i].reply;
        const TerminalReply& q = b[i].reply;
        if (a[i].kind != b[i].kind || x.character != y.character || x.extended != y.extended ||
            p.kind != q.kind || p.text != q.text || p.first != q.first || p.second != q.second ||
            p.ok != q.ok) {
            return false;
        }
    }
    return true;
}

void check(const TerminalInput& input) {
    if (input.kind == TerminalInput::Kind::keystroke) check(input.keystroke);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<Piece> pieces;
    std::string all;
    for (std::size_t at = 1; at + 1 < size;) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1] % 64 + 1, size - at - 2);
        at += 2;
        if (length == 0) break;
        Piece p{std::string(reinterpret_cast<const char*>(data + at), length),
                static_cast<std::int64_t>(control >> 3) * 4 * kMs, control & 7u};
        all += p.bytes;
        pieces.push_back(std::move(p));
        at += length;
    }

    // At the pauses given: keys come out as they are decided, never more
    // keystrokes than bytes, little held, and all decided in the end.
    TerminalKeyDecoder timed;
    std::int64_t now = 0;
    std::size_t fed = 0, taken = 0;
    for (const Piece& p : pieces) {
        now += p.pauseNs;
        timed.feed(p.bytes, now);
        fed += p.bytes.size();
        require(timed.heldBytes() <= kMostHeld);
        for (unsigned i = 0; i < p.takes; ++i) {
            const auto k = timed.next(now);
            if (!k) break;
            check(*k);
            ++taken;
        }
        require(!timed.undecided() || timed.decideAtNs() == now + TerminalKeyDecoder::kQuietNs);
    }
    while (const auto k = timed.next(now + TerminalKeyDecoder::kQuietNs)) {
        check(*k);
        ++taken;
    }
    require(taken <= fed);
    require(!timed.undecided() && timed.heldBytes() == 0);

    // Without pauses, the pieces give exactly what all the bytes at once
    // give (while the type-ahead cannot fill up).
    if (all.size() > TerminalKeyDecoder::kTypeAheadLimit) return 0;
    TerminalKeyDecoder whole, split;
    whole.feed(all, 0);
    std::vector<TerminalInput> fromWhole, fromSplit;
    while (const auto k = whole.next(TerminalKeyDecoder::kQuietNs)) fromWhole.push_back(*k);
    for (const Piece& p : pieces) {
        split.feed(p.bytes, 0);
        for (unsigned i = 0; i < p.takes; ++i) {
            const auto k = split.next(0);
            if (!k) break;
            fromSplit.push_back(*k);
        }
    }
    while (const auto k = split.next(TerminalKeyDecoder::kQuietNs)) fromSplit.push_back(*k);
    require(same(fromWhole, fromSplit));
    return 0;
}

}  // namespace starfield
