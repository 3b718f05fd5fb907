#include "display/web/browser_keys.h"

#include <array>
#include <optional>

#include "machine/utf8.h"

namespace starfield {

namespace {

struct Place {
    std::string_view code;
    KeyPlace place;
    NamedKey named;
};

constexpr std::array<Place, 44> kPlaces = {{
    {"F1", KeyPlace::named, NamedKey::f1},
    {"F2", KeyPlace::named, NamedKey::f2},
    {"F3", KeyPlace::named, NamedKey::f3},
    {"F4", KeyPlace::named, NamedKey::f4},
    {"F5", KeyPlace::named, NamedKey::f5},
    {"F6", KeyPlace::named, NamedKey::f6},
    {"F7", KeyPlace::named, NamedKey::f7},
    {"F8", KeyPlace::named, NamedKey::f8},
    {"F9", KeyPlace::named, NamedKey::f9},
    {"F10", KeyPlace::named, NamedKey::f10},
    {"F11", KeyPlace::named, NamedKey::f11},
    {"F12", KeyPlace::named, NamedKey::f12},
    {"Home", KeyPlace::named, NamedKey::home},
    {"ArrowUp", KeyPlace::named, NamedKey::up},
    {"PageUp", KeyPlace::named, NamedKey::pageUp},
    {"ArrowLeft", KeyPlace::named, NamedKey::left},
    {"ArrowRight", KeyPlace::named, NamedKey::right},
    {"End", KeyPlace::named, NamedKey::end},
    {"ArrowDown", KeyPlace::named, NamedKey::down},
    {"PageDown", KeyPlace::named, NamedKey::pageDown},
    {"Insert", KeyPlace::named, NamedKey::insert},
    {"Delete", KeyPlace::named, NamedKey::del},
    {"Enter", KeyPlace::named, NamedKey::enter},
    {"NumpadEnter", KeyPlace::named, NamedKey::keypadEnter},
    {"Escape", KeyPlace::named, NamedKey::escape},
    {"Backspace", KeyPlace::named, NamedKey::backspace},
    {"Tab", KeyPlace::named, NamedKey::tab},
    {"PrintScreen", KeyPlace::named, NamedKey::printScreen},
    {"Numpad7", KeyPlace::keypad, NamedKey::home},
    {"Numpad8", KeyPlace::keypad, NamedKey::up},
    {"Numpad9", KeyPlace::keypad, NamedKey::pageUp},
    {"Numpad4", KeyPlace::keypad, NamedKey::left},
    {"Numpad5", KeyPlace::keypad, NamedKey::centre},
    {"Numpad6", KeyPlace::keypad, NamedKey::right},
    {"Numpad1", KeyPlace::keypad, NamedKey::end},
    {"Numpad2", KeyPlace::keypad, NamedKey::down},
    {"Numpad3", KeyPlace::keypad, NamedKey::pageDown},
    {"Numpad0", KeyPlace::keypad, NamedKey::insert},
    {"NumpadDecimal", KeyPlace::keypad, NamedKey::del},
    {"NumpadDivide", KeyPlace::keypadOperator, NamedKey::keypadSlash},
    {"NumpadMultiply", KeyPlace::keypadOperator, NamedKey::keypadStar},
    {"NumpadSubtract", KeyPlace::keypadOperator, NamedKey::keypadMinus},
    {"NumpadAdd", KeyPlace::keypadOperator, NamedKey::keypadPlus},
    // The PC's keypad has no "=": the key types nothing, as in the window.
    {"NumpadEqual", KeyPlace::other, NamedKey::none},
}};

// The main block by place, as the US layout types it unshifted.
constexpr std::array<std::pair<std::string_view, char>, 12> kPunctuation = {{
    {"Minus", '-'},
    {"Equal", '='},
    {"BracketLeft", '['},
    {"BracketRight", ']'},
    {"Backslash", '\\'},
    {"Semicolon", ';'},
    {"Quote", '\''},
    {"Backquote", '`'},
    {"Comma", ','},
    {"Period", '.'},
    {"Slash", '/'},
    {"Space", ' '},
}};

bool isModifier(std::string_view code, std::string_view key) {
    for (std::string_view name :
         {"Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock", "ScrollLock",
          "Fn", "FnLock", "Hyper", "Super", "Symbol", "SymbolLock"}) {
        if (key == name) return true;
    }
    for (std::string_view prefix : {"Shift", "Control", "Alt", "Meta", "OS"}) {
        if (code.substr(0, prefix.size()) == prefix &&
            (code.substr(prefix.size()) == "Left" || code.substr(prefix.size()) == "Right")) {
            return true;
        }
    }
    return code == "CapsLock" || code == "NumLock" || code == "ScrollLock";
}

// The keys of the main block by their place: the letter, or for the other
// keys the US layout's character there ('\0' for the extra keys of other keyboards).
struct MainBlockKey {
    char letter;
    std::uint8_t usCharacter;
};

std::optional<MainBlockKey> mainBlockKey(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        return MainBlockKey{static_cast<char>(code[3] - 'A' + 'a'), 0};
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
        return MainBlockKey{0, static_cast<std::uint8_t>(code[5])};
    }
    for (const auto& [name, c] : kPunctuation) {
        if (code == name) return MainBlockKey{0, static_cast<std::uint8_t>(c)};
    }
    if (code == "IntlBackslash" || code == "IntlRo" || code == "IntlYen") {
        return MainBlockKey{0, 0};
    }
    return std::nullopt;
}

// The character the key types, when .key is one character (UTF-8), else 0.
char32_t typedCharacter(std::string_view key) {
    const Utf8Character u = decodeUtf8Character(key);
    if (u.length != key.size() || !u.character) return 0;
    return *u.character;
}

// The keys the browser keeps for itself: its shortcuts (any key with Ctrl,
// Meta or Alt, except Alt+Enter, which the page uses), the F-keys, none of
// which the program uses, and Tab, which moves between the page's controls.
bool isBrowsersKey(std::string_view code, std::string_view key, unsigned modifiers) {
    if (modifiers & (kPageCtrl | kPageAlt | kPageMeta)) {
        return !(modifiers & kPageAlt) ||
               (code != "Enter" && code != "NumpadEnter" && !(code.empty() && key == "Enter"));
    }
    if (code == "Tab" || key == "Tab") return true;
    for (const Place& p : kPlaces) {
        if (p.code == code) {
            return p.place == KeyPlace::named && p.named >= NamedKey::f1 &&
                   p.named <= NamedKey::f12;
        }
    }
    return false;
}

// AltGr types a character where the layout has one there ("[" is AltGr+8
// on a German keyboard): then the Ctrl and Alt that some systems report
// with it are no shortcut.
unsigned withoutAltGraph(std::string_view key, unsigned modifiers) {
    if (!(modifiers & kPageAltGraph)) return modifiers;
    const char32_t typed = typedCharacter(key);
    if (typed < 32 || typed == 127) return modifiers;
    return modifiers & ~(kPageCtrl | kPageAlt);
}

}  // namespace

DesktopKey browserKey(std::string_view code, std::string_view key, unsigned modifiers) {
    DesktopKey k;
    k.modifiers = ((modifiers & kPageShift) ? kShift : 0) | ((modifiers & kPageCtrl) ? kCtrl : 0) |
                  ((modifiers & kPageAlt) ? kAlt : 0);
    k.numLock = (modifiers & kPageNumLock) != 0;
    if (isModifier(code, key)) {
        k.place = KeyPlace::modifier;
        return k;
    }
    for (const Place& p : kPlaces) {
        if (code == p.code) {
            k.place = p.place;
            k.named = p.named;
            return k;
        }
    }
    // A key that types: by its place where the browser knows it (a virtual
    // keyboard may not), and by what it types on the user's layout, which
    // the browser gives with Shift applied: a capital stands for its letter.
    const char32_t typed = typedCharacter(key);
    const std::optional<MainBlockKey> place = mainBlockKey(code);
    if (!place && typed == 0) return k;
    k.place = KeyPlace::typing;
    k.layoutCharacter = typed >= 'A' && typed <= 'Z' ? typed - 'A' + 'a' : typed;
    if (place) k.usCharacter = place->usCharacter;
    // Where Alt or Ctrl changed what the key types (Option on a Mac), or it
    // types nothing of its own (a dead key), its place tells the key.
    const bool plainAscii = typed >= 32 && typed < 127;
    const char32_t byPlace = place ? (place->letter ? place->letter : place->usCharacter) : 0;
    if (byPlace != 0 && (typed == 0 || (!plainAscii && (k.modifiers & (kCtrl | kAlt))))) {
        k.layoutCharacter = byPlace;
    }
    return k;
}

PageKeyResult pageKeyPress(std::string_view code, std::string_view key, unsigned modifiers,
                           std::deque<Keystroke>& typeAhead) {
    modifiers = withoutAltGraph(key, modifiers);
    const DesktopKey k = browserKey(code, key, modifiers);
    if (k.place == KeyPlace::modifier) return PageKeyResult::modifier;
    if (isBrowsersKey(code, key, modifiers)) return PageKeyResult::browsers;
    if (isFullScreenToggle(k)) {
        // A held Alt+Enter switches once.
        return (modifiers & kPageRepeat) ? PageKeyResult::nothing : PageKeyResult::fullScreen;
    }
    const KeyPress p = mapKeyPress(k);
    switch (p.role) {
        case KeyRole::modifier: return PageKeyResult::modifier;
        case KeyRole::keystroke: typeAhead.push_back(p.keystroke); return PageKeyResult::keystroke;
        case KeyRole::text: {
            const std::optional<std::uint8_t> byte = codePage437(typedCharacter(key));
            if (!byte) return PageKeyResult::nothing;
            typeAhead.push_back(Keystroke{*byte, 0});
            return PageKeyResult::keystroke;
        }
    }
    return PageKeyResult::nothing;
}

}  // namespace starfield
