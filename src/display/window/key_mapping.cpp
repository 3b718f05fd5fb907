#include "display/window/key_mapping.h"

#include <array>

namespace starfield {

namespace {

// BIOS scan codes of the letters a..z.
constexpr std::array<std::uint8_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                      36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                      31, 20, 22, 47, 17, 45, 21, 44};

// Code page 437 from 128 on, as Unicode.
constexpr std::array<char16_t, 128> kCodePage437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

KeyPress press(std::uint8_t character, std::uint8_t extended) {
    return {KeyRole::keystroke, Keystroke{character, extended}};
}

constexpr KeyPress kNothing{KeyRole::keystroke, Keystroke{0, 0}};

struct Modifiers {
    bool shift, ctrl, alt;
};

// A key with four codes: alone (or with Shift), with Shift, with Ctrl, with Alt.
struct FourCodes {
    Keystroke plain, shifted, control, alternate;
};

KeyPress pick(const FourCodes& codes, Modifiers m) {
    const Keystroke k = m.alt     ? codes.alternate
                        : m.ctrl  ? codes.control
                        : m.shift ? codes.shifted
                                  : codes.plain;
    return {KeyRole::keystroke, k};
}

// F1..F12: plain, Shift, Ctrl and Alt rows of extended codes.
KeyPress functionKey(int index, Modifiers m) {
    std::uint8_t code = 0;
    if (index < 10) {
        code = static_cast<std::uint8_t>(m.alt ? 104 : m.ctrl ? 94 : m.shift ? 84 : 59);
    } else {
        code = static_cast<std::uint8_t>(m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133);
        index -= 10;
    }
    return press(0, static_cast<std::uint8_t>(code + index));
}

// The cursor and editing block, by its BIOS scan code (Home 71 .. Del 83).
std::optional<KeyPress> editingKey(std::uint8_t scan, Modifiers m, bool keypad) {
    struct Codes {
        std::uint8_t scan, control, alternate;
    };
    static constexpr std::array<Codes, 11> kCodes = {{{71, 119, 151},
                                                      {72, 141, 152},
                                                      {73, 132, 153},
                                                      {75, 115, 155},
                                                      {76, 143, 0},
                                                      {77, 116, 157},
                                                      {79, 117, 159},
                                                      {80, 145, 160},
                                                      {81, 118, 161},
                                                      {82, 146, 162},
                                                      {83, 147, 163}}};
    for (const Codes& c : kCodes) {
        if (c.scan != scan) continue;
        // Alt with a keypad digit composes a character code on the PC: no key of its own.
        if (m.alt) return keypad ? kNothing : press(0, c.alternate);
        return press(0, m.ctrl ? c.control : c.scan);
    }
    return std::nullopt;
}

std::optional<std::uint8_t> keypadEditingScan(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_KP_7: return 71;
        case SDL_SCANCODE_KP_8: return 72;
        case SDL_SCANCODE_KP_9: return 73;
        case SDL_SCANCODE_KP_4: return 75;
        case SDL_SCANCODE_KP_5: return 76;
        case SDL_SCANCODE_KP_6: return 77;
        case SDL_SCANCODE_KP_1: return 79;
        case SDL_SCANCODE_KP_2: return 80;
        case SDL_SCANCODE_KP_3: return 81;
        case SDL_SCANCODE_KP_0: return 82;
        case SDL_SCANCODE_KP_PERIOD: return 83;
        default: return std::nullopt;
    }
}

std::optional<std::uint8_t> editingScan(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_HOME: return 71;
        case SDL_SCANCODE_UP: return 72;
        case SDL_SCANCODE_PAGEUP: return 73;
        case SDL_SCANCODE_LEFT: return 75;
        case SDL_SCANCODE_RIGHT: return 77;
        case SDL_SCANCODE_END: return 79;
        case SDL_SCANCODE_DOWN: return 80;
        case SDL_SCANCODE_PAGEDOWN: return 81;
        case SDL_SCANCODE_INSERT: return 82;
        case SDL_SCANCODE_DELETE: return 83;
        default: return std::nullopt;
    }
}

// The keypad's operators: text alone, codes of their own with Ctrl or Alt.
std::optional<KeyPress> keypadOperator(SDL_Scancode s, Modifiers m) {
    std::uint8_t control = 0, alternate = 0;
    switch (s) {
        case SDL_SCANCODE_KP_DIVIDE: control = 149, alternate = 164; break;
        case SDL_SCANCODE_KP_MULTIPLY: control = 150, alternate = 55; break;
        case SDL_SCANCODE_KP_MINUS: control = 142, alternate = 74; break;
        case SDL_SCANCODE_KP_PLUS: control = 144, alternate = 78; break;
        default: return std::nullopt;
    }
    if (m.alt) return press(0, alternate);
    if (m.ctrl) return press(0, control);
    return KeyPress{KeyRole::text};
}

// Keys of the main block that type a character: with Alt or Ctrl they give
// codes of their own, alone the character comes as text.
KeyPress typingKey(const SDL_Keysym& key, Modifiers m) {
    const SDL_Keycode sym = key.sym;
    const bool letter = sym >= SDLK_a && sym <= SDLK_z;
    if (m.alt) {
        if (letter) return press(0, kLetterScan[sym - SDLK_a]);
        switch (key.scancode) {
            case SDL_SCANCODE_MINUS: return press(0, 130);
            case SDL_SCANCODE_EQUALS: return press(0, 131);
            case SDL_SCANCODE_LEFTBRACKET: return press(0, 26);
            case SDL_SCANCODE_RIGHTBRACKET: return press(0, 27);
            case SDL_SCANCODE_SEMICOLON: return press(0, 39);
            case SDL_SCANCODE_APOSTROPHE: return press(0, 40);
            case SDL_SCANCODE_GRAVE: return press(0, 41);
            case SDL_SCANCODE_BACKSLASH: return press(0, 43);
            case SDL_SCANCODE_COMMA: return press(0, 51);
            case SDL_SCANCODE_PERIOD: return press(0, 52);
            case SDL_SCANCODE_SLASH: return press(0, 53);
            case SDL_SCANCODE_SPACE: return press(' ', 57);
            default: break;
        }
        // The number row by position, so that layouts with symbols there agree.
        if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0) {
            return press(0, static_cast<std::uint8_t>(120 + (key.scancode - SDL_SCANCODE_1)));
        }
        return kNothing;
    }
    if (m.ctrl) {
        if (letter) {
            return press(static_cast<std::uint8_t>(sym - SDLK_a + 1), kLetterScan[sym - SDLK_a]);
        }
        switch (sym) {
            case SDLK_2: return press(0, 3);
            case SDLK_6: return press(30, 7);
            case SDLK_MINUS: return press(31, 12);
            case SDLK_LEFTBRACKET: return press(27, 26);
            case SDLK_RIGHTBRACKET: return press(29, 27);
            case SDLK_BACKSLASH: return press(28, 43);
            case SDLK_SPACE: return press(' ', 57);
            default: return kNothing;  // the PC keyboard has nothing for Ctrl with these
        }
    }
    return KeyPress{KeyRole::text};
}

bool isModifierKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK: return true;
        default: return false;
    }
}

// Appends the code points of a UTF-8 text; malformed bytes are skipped.
template <typename Each>
void forEachCodePoint(std::string_view utf8, Each each) {
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80         ? 1
                           : (lead >> 5) == 6  ? 2
                           : (lead >> 4) == 14 ? 3
                           : (lead >> 3) == 30 ? 4
                                               : 0;
        if (length == 0 || i + length > utf8.size()) {
            ++i;
            continue;
        }
        char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        bool good = true;
        for (int k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(utf8[i + k]);
            good = good && (b >> 6) == 2;
            cp = (cp << 6) | (b & 0x3F);
        }
        i += good ? length : 1;
        if (good) each(cp);
    }
}

}  // namespace

KeyPress mapKeyPress(const SDL_Keysym& key) {
    const Modifiers m{(key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0,
                      (key.mod & KMOD_ALT) != 0};
    if (isModifierKey(key.sym)) return {KeyRole::modifier};
    const SDL_Scancode s = key.scancode;
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return functionKey(s - SDL_SCANCODE_F1, m);
    if (s == SDL_SCANCODE_F11 || s == SDL_SCANCODE_F12) {
        return functionKey(10 + (s - SDL_SCANCODE_F11), m);
    }
    if (const auto scan = editingScan(s)) return *editingKey(*scan, m, false);
    if (const auto scan = keypadEditingScan(s)) {
        // With Num Lock on (and no Shift to undo it) the keypad types digits.
        const bool digits = (key.mod & KMOD_NUM) != 0 && !m.shift;
        if (digits && !m.ctrl && !m.alt) return {KeyRole::text};
        return *editingKey(*scan, m, true);
    }
    if (const auto op = keypadOperator(s, m)) return *op;
    switch (s) {
        case SDL_SCANCODE_RETURN: return pick({{13, 28}, {13, 28}, {10, 28}, {0, 28}}, m);
        case SDL_SCANCODE_KP_ENTER: return pick({{13, 224}, {13, 224}, {10, 224}, {0, 166}}, m);
        case SDL_SCANCODE_ESCAPE: return pick({{27, 1}, {27, 1}, {27, 1}, {0, 1}}, m);
        case SDL_SCANCODE_BACKSPACE: return pick({{8, 14}, {8, 14}, {127, 14}, {0, 14}}, m);
        case SDL_SCANCODE_TAB: return pick({{9, 15}, {0, 15}, {0, 148}, {0, 165}}, m);
        case SDL_SCANCODE_PRINTSCREEN: return m.ctrl && !m.alt ? press(0, 114) : kNothing;
        default: break;
    }
    // Everything with a character of its own in the main block.
    if (key.sym >= 32 && key.sym < 127) {
        return typingKey(key, m);
    }
    // Keys the PC keyboard lacks; a character key of another layout still types.
    if (key.sym > 127 && (key.sym & SDLK_SCANCODE_MASK) == 0) {
        return m.alt || m.ctrl ? kNothing : KeyPress{KeyRole::text};
    }
    return kNothing;
}

bool isFullScreenToggle(const SDL_Keysym& key) {
    return (key.mod & KMOD_ALT) != 0 &&
           (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER);
}

std::optional<std::uint8_t> codePage437(char32_t cp) {
    if (cp >= 32 && cp < 127) return static_cast<std::uint8_t>(cp);
    for (std::size_t i = 0; i < kCodePage437High.size(); ++i) {
        if (kCodePage437High[i] == cp) return static_cast<std::uint8_t>(128 + i);
    }
    return std::nullopt;
}

void KeyEventTranslator::addText(std::string_view utf8, std::deque<Keystroke>& out) {
    forEachCodePoint(utf8, [&out](char32_t cp) {
        if (const auto byte = codePage437(cp)) out.push_back(Keystroke{*byte, 0});
    });
}

void KeyEventTranslator::translate(const SDL_Event& event, std::deque<Keystroke>& out) {
    switch (event.type) {
        case SDL_KEYDOWN: {
            const KeyPress p = mapKeyPress(event.key.keysym);
            if (p.role == KeyRole::modifier) return;
            pressGaveKeystroke_ = p.role == KeyRole::keystroke;
            if (pressGaveKeystroke_) out.push_back(p.keystroke);
            return;
        }
        case SDL_KEYUP: pressGaveKeystroke_ = false; return;
        case SDL_TEXTINPUT:
            if (pressGaveKeystroke_) {
                pressGaveKeystroke_ = false;
                return;
            }
            addText(event.text.text, out);
            return;
        default: return;
    }
}

}  // namespace starfield
