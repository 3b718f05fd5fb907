/*
 * Turns named keys, typed bytes and keys held with Ctrl or Alt into the character and extended
 * code of a Keystroke. Keys with rules of their own are answered in the switch of namedKeystroke,
 * function and editing keys through codesOf. Typed bytes take their extended code from scanCode,
 * or go through controlKeystroke when they are control codes. altKeystroke starts from a finished
 * keystroke and looks only at its extended code. No state is kept between calls.
 */
#include "machine/pc_key_codes.h"

#include <array>
#include <string_view>

namespace starfield {

namespace {

// The extended codes of one key by modifier; 0 means that the combination gives nothing, as for
// Alt with the keypad's 5.
struct Codes {
    std::uint8_t plain, shift, ctrl, alt;
};

// The codes of the editing keys, from Home to Del in the order of NamedKey.
constexpr std::array<Codes, 11> kEditingKeys = {{
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {76, 76, 143, 0},    // the keypad's 5 without Num Lock
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 160},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Ins
    {83, 83, 147, 163},  // Del
}};

// Valid only for F1 to F12 and Home to Del: a later key would index past the end of kEditingKeys,
// so namedKeystroke must answer those first.
Codes codesOf(NamedKey key) {
    const auto k = static_cast<unsigned>(key);
    if (key <= NamedKey::f10) {
        // F1 to F10 open the enum and their codes are consecutive in each column, so the key's
        // number is the offset: F3 is 2 and gives 61, 86, 96 and 106.
        const auto i = static_cast<std::uint8_t>(k);
        return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
                static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
    }
    if (key == NamedKey::f11) return {133, 135, 137, 139};
    if (key == NamedKey::f12) return {134, 136, 138, 140};
    return kEditingKeys[k - static_cast<unsigned>(NamedKey::home)];
}

// The scan codes of the US layout's character keys, by their characters
// unshifted and shifted.
std::uint8_t scanCode(std::uint8_t c) {
    // Scan codes run on from `first` along a row, and both strings must stay parallel: 'd' and 'D'
    // stand at place 2 of the row from 30 and give 32.
    struct Row {
        std::uint8_t first;
        std::string_view plain, shifted;
    };
    static constexpr std::array<Row, 5> kRows = {{
        {2, "1234567890-=", "!@#$%^&*()_+"},
        {16, "qwertyuiop[]", "QWERTYUIOP{}"},
        {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
        {57, " ", " "},
    }};
    for (const Row& row : kRows) {
        for (const std::string_view keys : {row.plain, row.shifted}) {
            const auto at = keys.find(static_cast<char>(c));
            if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.first + at);
        }
    }
    // Reached by a byte that no row holds, such as Esc or one above 127.
    return 0;
}

}  // namespace

Keystroke namedKeystroke(NamedKey key, unsigned modifiers) {
    const bool alt = modifiers & kAlt, ctrl = modifiers & kCtrl, shift = modifiers & kShift;
    switch (key) {
        case NamedKey::tab:
            if (alt) return {0, 165};
            if (ctrl) return {0, 148};
            if (shift) return {0, 15};
            return {9, 15};
        case NamedKey::escape: return alt ? Keystroke{0, 1} : Keystroke{27, 1};
        case NamedKey::enter:
            if (alt) return {0, 28};
            return {static_cast<std::uint8_t>(ctrl ? 10 : 13), 28};
        case NamedKey::backspace:
            if (alt) return {0, 14};
            return {static_cast<std::uint8_t>(ctrl ? 127 : 8), 14};
        case NamedKey::printScreen:  // alone it prints, with Alt it is SysRq
            return !alt && ctrl ? Keystroke{0, 114} : Keystroke{0, 0};
        case NamedKey::keypadEnter:
            if (alt) return {0, 166};
            return {static_cast<std::uint8_t>(ctrl ? 10 : 13), 224};
        case NamedKey::keypadSlash:
        case NamedKey::keypadStar:
        case NamedKey::keypadMinus:
        case NamedKey::keypadPlus: {
            struct Operator {
                std::uint8_t character, scan, ctrl, alt;
            };
            static constexpr std::array<Operator, 4> kOperators = {{
                {'/', 224, 149, 164},
                {'*', 55, 150, 55},
                {'-', 74, 142, 74},
                {'+', 78, 144, 78},
            }};
            // The table must keep the enum's order of slash, star, minus, plus, since the key's
            // distance from keypadSlash is the index.
            const Operator& o = kOperators[static_cast<unsigned>(key) -
                                           static_cast<unsigned>(NamedKey::keypadSlash)];
            if (alt) return {0, o.alt};
            if (ctrl) return {0, o.ctrl};
            return {o.character, o.scan};
        }
        case NamedKey::none: return {0, 0};
        default: break;
    }
    // Only function and editing keys get here; their character is 0, so the extended code alone
    // tells them apart.
    const Codes codes = codesOf(key);
    if (alt) return {0, codes.alt};
    if (ctrl) return {0, codes.ctrl};
    if (shift) return {0, codes.shift};
    return {0, codes.plain};
}

Keystroke controlKeystroke(std::uint8_t character) {
    if (character >= 'A' && character <= 'Z') character = static_cast<std::uint8_t>(character + 32);
    if (character >= 'a' && character <= 'z') {
        return {static_cast<std::uint8_t>(character - 'a' + 1), scanCode(character)};
    }
    switch (character) {
        case '2': return {0, 3};
        case '6': return {30, 7};
        case '-': return {31, 12};
        case '[': return {27, 26};
        case ']': return {29, 27};
        case '\\': return {28, 43};
        case ' ': return {' ', 57};
        default: return {0, 0};
    }
}

Keystroke characterKeystroke(std::uint8_t byte) {
    switch (byte) {
        // 8, 9, 10 and 13 must be caught before the letter rule below, which would read them as
        // Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M.
        case 8:
        case 127: return {8, 14};
        case 9: return {9, 15};
        case 10:
        case 13: return {13, 28};
        // The other controls are typed with Ctrl.
        case 0: return controlKeystroke('2');
        case 28: return controlKeystroke('\\');
        case 29: return controlKeystroke(']');
        case 30: return controlKeystroke('6');
        case 31: return controlKeystroke('-');
        default: break;
    }
    // Bytes 1 to 26 stand for Ctrl with a letter: 3 becomes 'c', which gives {3, 46}.
    if (byte < 27) return controlKeystroke(static_cast<std::uint8_t>('a' + byte - 1));
    return {byte, scanCode(byte)};
}

Keystroke altKeystroke(Keystroke plain) {
    const std::uint8_t scan = plain.extended;
    // The digit row moves up by 118: '1' has scan code 2 and gives 120, '=' has 13 and gives 131.
    if (scan >= 2 && scan <= 13) return {0, static_cast<std::uint8_t>(118 + scan)};
    switch (scan) {
        case 1: return {0, 1};     // Esc
        case 14: return {0, 14};   // Backspace
        case 15: return {0, 165};  // Tab
        case 28: return {0, 28};   // Enter
        case 57: return {32, 57};  // the space bar gives its blank
        default: break;
    }
    // From 'q' at 16 to '/' at 53 the scan code stays and the character becomes 0, so 'a' and 'A'
    // give the same result.
    if (scan >= 16 && scan <= 53) return {0, scan};
    return {0, 0};
}

}  // namespace starfield
