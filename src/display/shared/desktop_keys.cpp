#include "display/shared/desktop_keys.h"

#include "machine/cp437.h"
#include "machine/utf8.h"

namespace starfield {

namespace {

constexpr KeyPress kNothing{KeyRole::keystroke, Keystroke{0, 0}};
constexpr KeyPress kText{KeyRole::text};

KeyPress press(Keystroke keystroke) { return {KeyRole::keystroke, keystroke}; }

// Keys of the main block that type a character: with Alt or Ctrl they give
// codes of their own, alone the character comes as text. A letter goes by
// the layout's letter, the other keys with Alt by their place.
KeyPress typingKey(const DesktopKey& key) {
    const char32_t c = key.layoutCharacter;
    const unsigned m = key.modifiers;
    // Keys the PC keyboard lacks; a character key of another layout still types.
    if (c < 32 || c >= 127) return m & (kCtrl | kAlt) ? kNothing : kText;
    const auto character = static_cast<std::uint8_t>(c);
    if (m & kAlt) {
        if (c >= 'a' && c <= 'z') return press(altKeystroke(characterKeystroke(character)));
        if (key.usCharacter != 0) return press(altKeystroke(characterKeystroke(key.usCharacter)));
        return kNothing;
    }
    if (m & kCtrl) return press(controlKeystroke(character));
    return kText;
}

}  // namespace

KeyPress mapKeyPress(const DesktopKey& key) {
    const unsigned m = key.modifiers;
    switch (key.place) {
        case KeyPlace::other: return kNothing;
        case KeyPlace::modifier: return {KeyRole::modifier};
        case KeyPlace::named: return press(namedKeystroke(key.named, m));
        case KeyPlace::keypad: {
            // With Num Lock on (and no Shift to undo it) the keypad types digits.
            const bool digits = key.numLock && !(m & kShift);
            if (digits && !(m & (kCtrl | kAlt))) return kText;
            // Alt with a keypad digit composes a character code on the PC: no key of its own.
            if (m & kAlt) return kNothing;
            return press(namedKeystroke(key.named, m));
        }
        case KeyPlace::keypadOperator:
            return m & (kCtrl | kAlt) ? press(namedKeystroke(key.named, m)) : kText;
        case KeyPlace::typing: return typingKey(key);
    }
    return kNothing;
}

bool isFullScreenToggle(const DesktopKey& key) {
    if (key.place != KeyPlace::named) return false;
    if (key.named == NamedKey::f11) return (key.modifiers & (kShift | kCtrl | kAlt)) == 0;
    return (key.modifiers & kAlt) &&
           (key.named == NamedKey::enter || key.named == NamedKey::keypadEnter);
}

bool altGraphTyped(const DesktopKey& key, char32_t typed) {
    if (key.place != KeyPlace::typing) return false;
    const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return lower(typed) != lower(key.layoutCharacter);
}

std::optional<std::uint8_t> codePage437(char32_t cp) {
    if (cp < 32 || cp == 127) return std::nullopt;
    return cp437ByteOf(cp);
}

void appendTypedText(std::string_view utf8, std::deque<Keystroke>& out) {
    while (!utf8.empty()) {
        const Utf8Character u = decodeUtf8Character(utf8);
        if (!u.complete) return;  // cut short: the rest is no character
        if (const auto byte = u.character ? codePage437(*u.character) : std::nullopt) {
            out.push_back(Keystroke{*byte, 0});
        }
        utf8.remove_prefix(u.length);
    }
}

}  // namespace starfield
