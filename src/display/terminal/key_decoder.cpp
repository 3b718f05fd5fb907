#include "display/terminal/key_decoder.h"

#include <array>
#include <utility>

#include "display/terminal/render/terminal_sequences.h"
#include "machine/cp437.h"
#include "machine/pc_key_codes.h"
#include "machine/utf8.h"

namespace starfield {

namespace {

// The longest control sequence (CSI or SS3) taken as one; longer ones are
// malformed and skipped to their end.
constexpr std::size_t kMaxSequence = 64;
// The longest application program command (a kitty graphics answer).
constexpr std::size_t kMaxString = 1024;

// One decoded unit at the front of the bytes.
struct Unit {
    enum class Kind : std::uint8_t { needMore, keystroke, namedKey, discarded, reply } kind;
    std::size_t length = 0;
    Keystroke keystroke{0, 0};
    NamedKey key = NamedKey::none;
    unsigned modifiers = 0;
    bool overlong = false;  // the sequence goes on past `length`
    TerminalReply reply{};

    static Unit more() { return {Kind::needMore}; }
    static Unit stroke(std::size_t n, Keystroke k) { return {Kind::keystroke, n, k}; }
    // A key the PC keyboard gives nothing for: a keystroke {0, 0}, which a
    // poll takes as it takes any key and which gives no key string.
    static Unit emptyKeystroke(std::size_t n) { return stroke(n, {0, 0}); }
    static Unit named(std::size_t n, NamedKey key, unsigned modifiers) {
        return {Kind::namedKey, n, {0, 0}, key, modifiers};
    }
    // Bytes that are no key at all (a terminal's answer the program does
    // not use, a string): they are dropped, and no poll sees them.
    static Unit discarded(std::size_t n) { return {Kind::discarded, n}; }
    static Unit answer(std::size_t n, TerminalReply reply) {
        Unit u{Kind::reply, n};
        u.reply = std::move(reply);
        return u;
    }
};

using ReplyKind = TerminalReply::Kind;

bool isParameter(unsigned char c) { return c >= 0x30 && c <= 0x3f; }
bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2f; }
bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The numbers of a parameter string "a;b;c" (sub-parameters after ':' are
// ignored); -1 for an empty field.
struct Parameters {
    static constexpr std::size_t kMax = 8;
    std::array<int, kMax> values{};
    std::size_t count = 0;
    char privateMarker = 0;  // '<', '=', '>' or '?' ahead of the numbers

    int at(std::size_t i) const { return i < count ? values[i] : -1; }
    // The modifier bits of the modifier parameter at i (1 + bits).
    unsigned modifiersAt(std::size_t i) const {
        const int m = at(i);
        return m >= 2 ? static_cast<unsigned>(m - 1) & (kShift | kAlt | kCtrl) : 0;
    }
};

Parameters parseParameters(std::string_view text) {
    Parameters p;
    std::size_t i = 0;
    if (!text.empty() && text[0] >= '<' && text[0] <= '?') p.privateMarker = text[i++];
    int value = -1;
    bool inSub = false;
    for (;; ++i) {
        if (i == text.size() || text[i] == ';') {
            if (p.count < Parameters::kMax) p.values[p.count++] = value;
            if (i == text.size()) break;
            value = -1;
            inSub = false;
        } else if (text[i] == ':') {
            inSub = true;
        } else if (isDigit(text[i]) && !inSub) {
            value = value < 0 ? 0 : value;
            if (value < 100000) value = value * 10 + (text[i] - '0');
        }
    }
    if (text.size() == (p.privateMarker ? 1u : 0u)) p.count = 0;
    return p;
}

// The key of CSI n ~ (and of rxvt's n ^, n @, n $), with the Shift that
// codes 25 to 34 carry: the F13 to F20 strings are Shift+F3 to F10 (the
// Linux console and rxvt send them so). Codes 23 and 24 are F11 and F12,
// though the Linux console and rxvt also send them for Shift+F1 and F2.
bool tildeKey(int code, NamedKey& key, unsigned& modifiers) {
    using K = NamedKey;
    switch (code) {
        case 1:
        case 7: key = K::home; return true;
        case 2: key = K::insert; return true;
        case 3: key = K::del; return true;
        case 4:
        case 8: key = K::end; return true;
        case 5: key = K::pageUp; return true;
        case 6: key = K::pageDown; return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: key = static_cast<K>(code - 11); return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: key = static_cast<K>(code - 12); return true;
        case 23: key = K::f11; return true;
        case 24: key = K::f12; return true;
        case 25:
        case 26:
            key = static_cast<K>(code - 23);
            modifiers |= kShift;
            return true;
        case 28:
        case 29:
            key = static_cast<K>(code - 24);
            modifiers |= kShift;
            return true;
        case 31:
        case 32:
        case 33:
        case 34:
            key = static_cast<K>(code - 25);
            modifiers |= kShift;
            return true;
        default: return false;
    }
}

// Up, Down, Right, Left for the finals A to D (and rxvt's a to d).
NamedKey arrowKey(char letter) {
    static constexpr std::array<NamedKey, 4> kArrows = {NamedKey::up, NamedKey::down,
                                                        NamedKey::right, NamedKey::left};
    return kArrows[static_cast<std::size_t>((letter | 0x20) - 'a')];
}

std::string_view fieldsOf(std::string_view text) {
    return !text.empty() && text[0] >= '<' && text[0] <= '?' ? text.substr(1) : text;
}

// A CSI sequence that is whole: what it means.
Unit finishControlSequence(std::size_t length, std::string_view parameterText,
                           std::string_view intermediates, char final) {
    const Parameters p = parseParameters(parameterText);
    if (p.privateMarker) {
        // Only the terminal's answers have these; none is a key.
        if (p.privateMarker == '?' && intermediates.empty() && final == 'c') {
            return Unit::answer(
                length, {ReplyKind::primaryAttributes, std::string(fieldsOf(parameterText))});
        }
        if (p.privateMarker == '?' && intermediates == "$" && final == 'y' && p.at(0) == 2026 &&
            p.count >= 2) {
            return Unit::answer(length, {ReplyKind::synchronizedOutput, {}, p.at(1)});
        }
        return Unit::discarded(length);
    }
    if (final == 'y' && intermediates == "$") return Unit::discarded(length);
    if (final == 't' && intermediates.empty()) {
        if (p.count >= 3 && (p.at(0) == 4 || p.at(0) == 6)) {
            const ReplyKind kind =
                p.at(0) == 4 ? ReplyKind::textAreaPixels : ReplyKind::cellSizePixels;
            return Unit::answer(length, {kind, {}, p.at(1), p.at(2)});
        }
        return Unit::discarded(length);
    }
    if (final == '$' && intermediates.empty()) {
        // rxvt: Shift with the key of CSI n ~.
        NamedKey key;
        unsigned modifiers = kShift;
        if (tildeKey(p.at(0), key, modifiers)) return Unit::named(length, key, modifiers);
        return Unit::emptyKeystroke(length);
    }
    if (!intermediates.empty()) return Unit::emptyKeystroke(length);

    const unsigned modifiers = p.modifiersAt(1);
    switch (final) {
        case 'A':
        case 'B':
        case 'C':
        case 'D': return Unit::named(length, arrowKey(final), modifiers);
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt: Shift+arrow
            return Unit::named(length, arrowKey(final), modifiers | kShift);
        case 'H': return Unit::named(length, NamedKey::home, modifiers);
        case 'F': return Unit::named(length, NamedKey::end, modifiers);
        case 'E':
        case 'G': return Unit::named(length, NamedKey::centre, modifiers);
        case 'P': return Unit::named(length, NamedKey::f1, modifiers);
        case 'Q': return Unit::named(length, NamedKey::f2, modifiers);
        case 'S': return Unit::named(length, NamedKey::f4, modifiers);
        case 'R':
            // Modified F3; another row is a cursor position report, asked by no one.
            if (p.at(0) <= 1) return Unit::named(length, NamedKey::f3, modifiers);
            return Unit::discarded(length);
        case 'Z': return Unit::named(length, NamedKey::tab, modifiers | kShift);
        case '~':
        case '^':
        case '@': {
            NamedKey key;
            unsigned m = modifiers;
            if (final == '^') m |= kCtrl;
            if (final == '@') m |= kCtrl | kShift;
            if (tildeKey(p.at(0), key, m)) return Unit::named(length, key, m);
            return Unit::emptyKeystroke(length);
        }
        default: return Unit::emptyKeystroke(length);
    }
}

// ESC [ ...
Unit decodeControlSequence(std::string_view b, bool timedOut) {
    const std::size_t n = b.size();
    if (n == 2)
        return timedOut ? Unit::stroke(2, altKeystroke(characterKeystroke('['))) : Unit::more();
    if (b[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
        if (n == 3) return timedOut ? Unit::emptyKeystroke(3) : Unit::more();
        const char c = b[3];
        if (c >= 'A' && c <= 'E') return Unit::named(4, static_cast<NamedKey>(c - 'A'), 0);
        return Unit::emptyKeystroke(isFinal(static_cast<unsigned char>(c)) ? 4 : 3);
    }
    std::size_t parametersEnd = 2;
    for (std::size_t i = 2;; ++i) {
        if (i >= kMaxSequence) {
            Unit u = Unit::emptyKeystroke(i);
            u.overlong = true;
            return u;
        }
        if (i == n) return timedOut ? Unit::emptyKeystroke(n) : Unit::more();
        const auto c = static_cast<unsigned char>(b[i]);
        if (isParameter(c) && parametersEnd == i) {
            parametersEnd = i + 1;
        } else if (isIntermediate(c)) {
            const std::string_view parameters = b.substr(2, parametersEnd - 2);
            // rxvt ends Shift+key with '$' alone, after a bare number.
            if (c == '$' && i == parametersEnd && !parameters.empty() &&
                parameters.find_first_not_of("0123456789") == std::string_view::npos) {
                return finishControlSequence(i + 1, parameters, {}, '$');
            }
        } else if (isFinal(c)) {
            return finishControlSequence(i + 1, b.substr(2, parametersEnd - 2),
                                         b.substr(parametersEnd, i - parametersEnd),
                                         static_cast<char>(c));
        } else if (i == 2) {
            return Unit::stroke(2, altKeystroke(characterKeystroke('[')));  // Alt+[
        } else {
            return Unit::emptyKeystroke(i);  // broken off by a byte that has no place in it
        }
    }
}

// ESC O ...: SS3, with xterm's and rxvt's variations.
Unit decodeSingleShift(std::string_view b, bool timedOut) {
    const std::size_t n = b.size();
    std::size_t i = 2;
    while (i < n && i < kMaxSequence && isParameter(static_cast<unsigned char>(b[i]))) ++i;
    if (i >= kMaxSequence) {
        Unit u = Unit::emptyKeystroke(i);
        u.overlong = true;
        return u;
    }
    if (i == n) {
        if (!timedOut) return Unit::more();
        return n == 2 ? Unit::stroke(2, altKeystroke(characterKeystroke('O')))
                      : Unit::emptyKeystroke(n);
    }
    const auto c = static_cast<unsigned char>(b[i]);
    if (!isFinal(c)) {
        if (i == 2) return Unit::stroke(2, altKeystroke(characterKeystroke('O')));  // Alt+O
        return Unit::emptyKeystroke(i);
    }
    const std::size_t length = i + 1;
    const Parameters p = parseParameters(b.substr(2, i - 2));
    // SS3 1 ; m P, and the older SS3 m P.
    const unsigned modifiers = p.count >= 2 ? p.modifiersAt(1) : p.modifiersAt(0);
    static constexpr std::string_view kKeypad = "jklmnopqrstuvwxyX";
    static constexpr std::string_view kKeypadCharacters = "*+,-./0123456789=";
    switch (c) {
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return Unit::named(length, static_cast<NamedKey>(c - 'P'), modifiers);
        case 'A':
        case 'B':
        case 'C':
        case 'D': return Unit::named(length, arrowKey(static_cast<char>(c)), modifiers);
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt: Ctrl+arrow
            return Unit::named(length, arrowKey(static_cast<char>(c)), modifiers | kCtrl);
        case 'H': return Unit::named(length, NamedKey::home, modifiers);
        case 'F': return Unit::named(length, NamedKey::end, modifiers);
        case 'E': return Unit::named(length, NamedKey::centre, modifiers);
        case 'M': return Unit::stroke(length, characterKeystroke(13));  // keypad Enter
        default: break;
    }
    const auto at = kKeypad.find(static_cast<char>(c));
    if (at != std::string_view::npos) {
        return Unit::stroke(length,
                            characterKeystroke(static_cast<std::uint8_t>(kKeypadCharacters[at])));
    }
    return Unit::emptyKeystroke(length);
}

// ESC _ G ... ESC \: the kitty graphics protocol's answer.
Unit decodeKittyAnswer(std::string_view b, bool timedOut) {
    const std::size_t limit = std::min(b.size(), kMaxString);
    for (std::size_t i = 3; i < limit; ++i) {
        if (b[i] != kEscape) continue;
        if (i + 1 == b.size()) return timedOut ? Unit::discarded(b.size()) : Unit::more();
        if (b[i + 1] != '\\') return Unit::discarded(i);  // broken off
        const std::string_view body = b.substr(3, i - 3);
        const auto semicolon = body.find(';');
        TerminalReply reply;
        reply.kind = ReplyKind::kittyGraphics;
        reply.ok = semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK";
        return Unit::answer(i + 2, std::move(reply));
    }
    if (limit == kMaxString) {
        Unit u = Unit::discarded(kMaxString);
        u.overlong = true;
        return u;
    }
    return timedOut ? Unit::discarded(b.size()) : Unit::more();
}

// A UTF-8 character: its code page 437 byte, or consumed.
Unit decodeUtf8(std::string_view b, bool timedOut) {
    const Utf8Character u = decodeUtf8Character(b);
    if (!u.complete) return timedOut ? Unit::emptyKeystroke(u.length) : Unit::more();
    const auto byte = u.character ? unicodeToCp437(*u.character) : std::nullopt;
    if (!byte) return Unit::emptyKeystroke(u.length);
    return Unit::stroke(u.length, characterKeystroke(*byte));
}

// ESC and what follows it: a sequence, or Alt with a key.
Unit decodeEscape(std::string_view b, bool timedOut) {
    if (b.size() == 1) return timedOut ? Unit::named(1, NamedKey::escape, 0) : Unit::more();
    const auto c = static_cast<unsigned char>(b[1]);
    switch (c) {
        case '[': return decodeControlSequence(b, timedOut);
        case 'O': return decodeSingleShift(b, timedOut);
        case '\\': return Unit::discarded(2);  // the end of a string, left over
        case '_':
            if (b.size() == 2) {
                return timedOut ? Unit::stroke(2, altKeystroke(characterKeystroke('_')))
                                : Unit::more();
            }
            if (b[2] == 'G') return decodeKittyAnswer(b, timedOut);
            return Unit::stroke(2, altKeystroke(characterKeystroke('_')));
        case kEscape: {
            // rxvt and others put ESC ahead of a key's sequence for Alt;
            // ESC ESC alone is Alt+Esc.
            if (b.size() == 2) {
                return timedOut ? Unit::named(2, NamedKey::escape, kAlt) : Unit::more();
            }
            if (b[2] != '[' && b[2] != 'O') return Unit::named(2, NamedKey::escape, kAlt);
            // A private marker starts only the terminal's answers, which
            // never carry Alt: the first ESC is a key of its own.
            if (b[2] == '[' && b.size() >= 4 && b[3] >= '<' && b[3] <= '?') {
                return Unit::named(1, NamedKey::escape, 0);
            }
            Unit inner = decodeEscape(b.substr(1), timedOut);
            if (inner.kind == Unit::Kind::needMore) return inner;
            inner.length += 1;
            inner.modifiers |= kAlt;
            return inner;
        }
        default: break;
    }
    if (c >= 0x80) {  // Alt with a character the PC keyboard does not have
        Unit u = decodeUtf8(b.substr(1), timedOut);
        if (u.kind == Unit::Kind::needMore) return u;
        return Unit::emptyKeystroke(u.length + 1);
    }
    return Unit::stroke(2, altKeystroke(characterKeystroke(c)));
}

Unit decodeUnit(std::string_view b, bool timedOut) {
    const auto first = static_cast<unsigned char>(b[0]);
    if (first == kEscape) return decodeEscape(b, timedOut);
    if (first < 0x80) return Unit::stroke(1, characterKeystroke(first));
    return decodeUtf8(b, timedOut);
}

}  // namespace

void TerminalKeyDecoder::feed(std::string_view bytes, std::int64_t nowNs) {
    if (bytes.empty()) return;
    if (!held_.empty() && nowNs - lastByteNs_ >= kQuietNs) decide(true);
    lastByteNs_ = nowNs;
    held_.append(bytes);
    decide(false);
}

std::optional<TerminalInput> TerminalKeyDecoder::next(std::int64_t nowNs) {
    if (ready_.empty() && !held_.empty() && nowNs - lastByteNs_ >= kQuietNs) decide(true);
    if (ready_.empty()) return std::nullopt;
    TerminalInput input = std::move(ready_.front());
    ready_.pop_front();
    if (input.kind == TerminalInput::Kind::keystroke) --readyKeystrokes_;
    return input;
}

bool TerminalKeyDecoder::undecided() const { return !held_.empty(); }

std::int64_t TerminalKeyDecoder::decideAtNs() const { return lastByteNs_ + kQuietNs; }

void TerminalKeyDecoder::clear() {
    held_.clear();
    ready_.clear();
    readyKeystrokes_ = 0;
    skipping_ = Skipping::nothing;
}

void TerminalKeyDecoder::keepEscape(Keystroke escape) {
    // Esc takes the place of the newest keystroke, as in the type-ahead,
    // unless the newest is an Esc already.
    for (auto it = ready_.rbegin(); it != ready_.rend(); ++it) {
        if (it->kind != TerminalInput::Kind::keystroke) continue;
        if (it->keystroke.character != static_cast<unsigned char>(kEscape)) it->keystroke = escape;
        return;
    }
}

void TerminalKeyDecoder::decide(bool timedOut) {
    std::size_t at = 0;
    while (at < held_.size()) {
        const std::string_view rest = std::string_view(held_).substr(at);
        if (skipping_ == Skipping::controlSequence) {
            const auto c = static_cast<unsigned char>(rest[0]);
            if (isParameter(c) || isIntermediate(c)) {
                ++at;
                continue;
            }
            skipping_ = Skipping::nothing;
            if (isFinal(c)) ++at;
            continue;
        }
        if (skipping_ == Skipping::string) {
            const auto esc = rest.find(kEscape);
            if (esc == std::string_view::npos) {
                at = held_.size();
                break;
            }
            at += esc;
            skipping_ = Skipping::nothing;
            continue;
        }
        Unit u = decodeUnit(rest, timedOut);
        if (u.kind == Unit::Kind::needMore) {
            if (!timedOut) break;
            u = Unit::emptyKeystroke(rest.size());  // cannot happen: timed out, all is decided
        }
        at += u.length;
        if (u.overlong) {
            skipping_ = rest[1] == '_' ? Skipping::string : Skipping::controlSequence;
        }
        if (u.kind == Unit::Kind::discarded) continue;
        if (u.kind == Unit::Kind::reply) {
            ready_.push_back({TerminalInput::Kind::reply, {0, 0}, std::move(u.reply)});
            continue;
        }
        const Keystroke k =
            u.kind == Unit::Kind::namedKey ? namedKeystroke(u.key, u.modifiers) : u.keystroke;
        if (readyKeystrokes_ < kTypeAheadLimit) {
            ready_.push_back({TerminalInput::Kind::keystroke, k, {}});
            ++readyKeystrokes_;
        } else if (k.character == static_cast<unsigned char>(kEscape)) {
            keepEscape(k);
        }
    }
    held_.erase(0, at);
}

}  // namespace starfield
