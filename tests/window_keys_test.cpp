// The window's keyboard events, with their modifiers, become the key strings
// that a PC keyboard gives: characters from text input, the rest from the
// key presses, each key once.
#ifdef STARFIELD_HAVE_SDL2
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/window/key_mapping.h"
#include "services/keyboard.h"
#include "test_names.h"

namespace starfield {
namespace {

// A press or release as SDL reports it: sym is what the layout puts on the key, scancode is the
// key's place on the keyboard, and mod holds the modifiers down at that moment. The mapping needs
// both sym and scancode, because on some layouts they disagree.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event textEvent(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds and fills what is left of that with
    // zeros, so a short text ends in a zero. The longest text in these tests has ten bytes, well
    // within SDL's 32.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    return e;
}

// One key as X11 reports it: the press, the text it types (if any), the release.
struct Typed {
    // What the layout puts on the key, which need not match its place: the French key of ')' is
    // SDLK_RIGHTPAREN at SDL_SCANCODE_MINUS.
    SDL_Keycode sym;
    SDL_Scancode scancode;
    // Sent with both the press and the release, as if the modifiers were held throughout.
    Uint16 mod;
    const char* text;  // null: no text input for this key
};

// Takes numbers because the key string of an extended code starts with a zero byte, at which a C
// string would end: F1 is s({0, 59}), two bytes long.
std::string s(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

// The key strings successive polls give for these keys, empty ones included.
std::vector<std::string> keyStrings(const std::vector<Typed>& keys) {
    // One translator sees all the keys, since it remembers a press until it knows what to do with
    // the text that may follow. Nothing is flushed at the end, so each case has to be settled by
    // its own events.
    KeyEventTranslator translator;
    std::deque<Keystroke> typeAhead;
    for (const Typed& k : keys) {
        translator.translate(keyEvent(SDL_KEYDOWN, k.sym, k.scancode, k.mod), typeAhead);
        // The text goes between the press and the release, so the translator can tell that it
        // belongs to that press. For Alt+Q the "q" has to vanish, while for a plain letter it is
        // the text that types.
        if (k.text) translator.translate(textEvent(k.text), typeAhead);
        translator.translate(keyEvent(SDL_KEYUP, k.sym, k.scancode, k.mod), typeAhead);
    }
    std::vector<std::string> out;
    // Empty strings are kept, so that a keystroke that was queued but gives nothing differs from a
    // key that queued no keystroke.
    for (const Keystroke& k : typeAhead) out.push_back(translateKeystroke(k));
    return out;
}

struct Case {
    const char* what;
    Typed key;
    // {} where no keystroke is queued, as for Shift alone; {""} where one is queued but its key
    // string is empty, as for Alt+Esc.
    std::vector<std::string> expected;
};

// Has to stay in the same namespace as Case, where GoogleTest's argument-dependent lookup finds
// it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// No index goes in front here, so within one table the descriptions must still differ once their
// signs are dropped. "Alt+[ is not delivered" becomes "AltIsNotDelivered"; a case "Alt+] is not
// delivered" would get the same name, which GoogleTest refuses.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return testNameOf(info.param.what);
}

class WindowKeyTable : public ::testing::TestWithParam<Case> {};

// Each case starts with a fresh translator and an empty queue, so nothing carries over from the
// case before it.
TEST_P(WindowKeyTable, GivesTheKeyStringOfThePcKeyboard) {
    const Case& c = GetParam();
    EXPECT_EQ(keyStrings({c.key}), c.expected) << c.what;
}

// These have to be constants: or-ing two Uint16 gives an int, and the braces of the tables accept
// an int for a Uint16 only if it is a constant that fits. They name the left-hand keys; the right
// Alt is written out where it is used, because it may act as AltGr.
constexpr Uint16 kNone = KMOD_NONE;
constexpr Uint16 kShift = KMOD_LSHIFT;
constexpr Uint16 kCtrl = KMOD_LCTRL;
constexpr Uint16 kAlt = KMOD_LALT;
constexpr Uint16 kNum = KMOD_NUM;

// Ctrl with a letter gives the letter's number in the alphabet, so A is 1 and Z is 26. Other
// special keys give a 0 and an extended code, which the modifiers change: F1 is 59, with Shift 84,
// with Alt 104. The superscript two is in code page 437 as 253, so it is queued and gives an empty
// string, whereas the euro sign has no code there and queues nothing. Ctrl+1 comes with the text
// "1", which must not be typed.
const std::vector<Case> kCases = {
    {"a letter", {SDLK_s, SDL_SCANCODE_S, kNone, "s"}, {"s"}},
    {"Shift gives the capital", {SDLK_s, SDL_SCANCODE_S, kShift, "S"}, {"S"}},
    {"Caps Lock too", {SDLK_n, SDL_SCANCODE_N, KMOD_CAPS, "N"}, {"N"}},
    {"a bracket", {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kNone, "["}, {"["}},
    {"the layout decides the character",
     {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, kNone, "\xc3\xb6"},
     {s({148})}},
    {"AltGr types its character", {SDLK_q, SDL_SCANCODE_Q, KMOD_MODE, "@"}, {"@"}},
    {"a character outside code page 437 is dropped",
     {SDLK_e, SDL_SCANCODE_E, KMOD_MODE, "\xe2\x82\xac"},
     {}},
    {"code 253 is consumed", {SDLK_2, SDL_SCANCODE_2, KMOD_MODE, "\xc2\xb2"}, {""}},
    {"Enter", {SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, nullptr}, {"\r"}},
    {"keypad Enter", {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNone, nullptr}, {"\r"}},
    {"Esc", {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone, nullptr}, {"\x1b"}},
    {"Backspace", {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kNone, nullptr}, {"\b"}},
    {"Tab", {SDLK_TAB, SDL_SCANCODE_TAB, kNone, nullptr}, {"\t"}},
    {"Shift+Tab", {SDLK_TAB, SDL_SCANCODE_TAB, kShift, nullptr}, {s({0, 15})}},
    {"Ctrl+A", {SDLK_a, SDL_SCANCODE_A, kCtrl, nullptr}, {s({1})}},
    {"Ctrl+C goes on as code 3", {SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL, nullptr}, {s({3})}},
    {"Ctrl+Shift+Z", {SDLK_z, SDL_SCANCODE_Z, kCtrl | kShift, nullptr}, {s({26})}},
    {"Ctrl+2", {SDLK_2, SDL_SCANCODE_2, kCtrl, nullptr}, {s({0, 3})}},
    {"Ctrl+[ is Esc", {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kCtrl, nullptr}, {"\x1b"}},
    {"Ctrl+1 has nothing", {SDLK_1, SDL_SCANCODE_1, kCtrl, "1"}, {""}},
    {"Alt+Q", {SDLK_q, SDL_SCANCODE_Q, kAlt, "q"}, {s({0, 16})}},
    {"Alt+L", {SDLK_l, SDL_SCANCODE_L, kAlt, "l"}, {s({0, 38})}},
    {"Alt+M", {SDLK_m, SDL_SCANCODE_M, KMOD_RALT, "m"}, {s({0, 50})}},
    {"Alt+1", {SDLK_1, SDL_SCANCODE_1, kAlt, "1"}, {s({0, 120})}},
    {"Alt+0", {SDLK_0, SDL_SCANCODE_0, kAlt, "0"}, {s({0, 129})}},
    {"Alt+=", {SDLK_EQUALS, SDL_SCANCODE_EQUALS, kAlt, "="}, {s({0, 131})}},
    {"Alt+[ is not delivered", {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kAlt, "["}, {""}},
    {"Alt+Esc is not delivered", {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kAlt, nullptr}, {""}},
    {"F1", {SDLK_F1, SDL_SCANCODE_F1, kNone, nullptr}, {s({0, 59})}},
    {"F10", {SDLK_F10, SDL_SCANCODE_F10, kNone, nullptr}, {s({0, 68})}},
    {"Shift+F1", {SDLK_F1, SDL_SCANCODE_F1, kShift, nullptr}, {s({0, 84})}},
    {"Ctrl+F10", {SDLK_F10, SDL_SCANCODE_F10, kCtrl, nullptr}, {s({0, 103})}},
    {"Alt+F1", {SDLK_F1, SDL_SCANCODE_F1, kAlt, nullptr}, {s({0, 104})}},
    {"F11", {SDLK_F11, SDL_SCANCODE_F11, kNone, nullptr}, {s({0, 133})}},
    {"Shift+F12", {SDLK_F12, SDL_SCANCODE_F12, kShift, nullptr}, {s({0, 136})}},
    {"Ctrl+F11", {SDLK_F11, SDL_SCANCODE_F11, kCtrl, nullptr}, {s({0, 137})}},
    {"Alt+F12", {SDLK_F12, SDL_SCANCODE_F12, kAlt, nullptr}, {s({0, 140})}},
    {"Home", {SDLK_HOME, SDL_SCANCODE_HOME, kNone, nullptr}, {s({0, 71})}},
    {"Up", {SDLK_UP, SDL_SCANCODE_UP, kNone, nullptr}, {s({0, 72})}},
    {"Shift+Up is Up", {SDLK_UP, SDL_SCANCODE_UP, kShift, nullptr}, {s({0, 72})}},
    {"PgUp", {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kNone, nullptr}, {s({0, 73})}},
    {"Left", {SDLK_LEFT, SDL_SCANCODE_LEFT, kNone, nullptr}, {s({0, 75})}},
    {"Right", {SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, nullptr}, {s({0, 77})}},
    {"End", {SDLK_END, SDL_SCANCODE_END, kNone, nullptr}, {s({0, 79})}},
    {"Down", {SDLK_DOWN, SDL_SCANCODE_DOWN, kNone, nullptr}, {s({0, 80})}},
    {"PgDn", {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kNone, nullptr}, {s({0, 81})}},
    {"Ins", {SDLK_INSERT, SDL_SCANCODE_INSERT, kNone, nullptr}, {s({0, 82})}},
    {"Del", {SDLK_DELETE, SDL_SCANCODE_DELETE, kNone, nullptr}, {s({0, 83})}},
    {"Ctrl+PrtSc", {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, kCtrl, nullptr}, {s({0, 114})}},
    {"Ctrl+Left", {SDLK_LEFT, SDL_SCANCODE_LEFT, kCtrl, nullptr}, {s({0, 115})}},
    {"Ctrl+Right", {SDLK_RIGHT, SDL_SCANCODE_RIGHT, kCtrl, nullptr}, {s({0, 116})}},
    {"Ctrl+End", {SDLK_END, SDL_SCANCODE_END, kCtrl, nullptr}, {s({0, 117})}},
    {"Ctrl+PgDn", {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kCtrl, nullptr}, {s({0, 118})}},
    {"Ctrl+Home", {SDLK_HOME, SDL_SCANCODE_HOME, kCtrl, nullptr}, {s({0, 119})}},
    {"Ctrl+PgUp", {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kCtrl, nullptr}, {s({0, 132})}},
    {"Ctrl+Up is not delivered", {SDLK_UP, SDL_SCANCODE_UP, kCtrl, nullptr}, {""}},
    {"Alt+Del is not delivered", {SDLK_DELETE, SDL_SCANCODE_DELETE, kAlt, nullptr}, {""}},
    {"keypad 8 without Num Lock is Up",
     {SDLK_KP_8, SDL_SCANCODE_KP_8, kNone, nullptr},
     {s({0, 72})}},
    {"keypad 8 with Num Lock types 8", {SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, "8"}, {"8"}},
    {"keypad 1 with Num Lock and Shift is End",
     {SDLK_KP_1, SDL_SCANCODE_KP_1, kNum | kShift, nullptr},
     {s({0, 79})}},
    {"keypad minus", {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, kNone, "-"}, {"-"}},
    {"Alt+keypad minus", {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, kAlt, "-"}, {""}},
    {"a key the PC keyboard lacks", {SDLK_MENU, SDL_SCANCODE_MENU, kNone, nullptr}, {""}},
    {"Shift alone is no keystroke", {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, kShift, nullptr}, {}},
    {"Num Lock alone is no keystroke",
     {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, kNum, nullptr},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, WindowKeyTable, ::testing::ValuesIn(kCases), caseName);

// Alt with the keypad's digits composes a character code on the PC, so
// those keys give nothing of their own, Num Lock or not: neither the digit
// as text nor the code of the cursor key in the same place.
const std::vector<Case> kAltKeypadCases = {
    {"Alt+keypad 8 with Num Lock", {SDLK_KP_8, SDL_SCANCODE_KP_8, kAlt | kNum, "8"}, {""}},
    {"Alt+keypad 0 with Num Lock", {SDLK_KP_0, SDL_SCANCODE_KP_0, kAlt | kNum, "0"}, {""}},
    {"Alt+keypad point with Num Lock",
     {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, kAlt | kNum, "."},
     {""}},
    {"Ctrl+keypad 4 with Num Lock is Ctrl+Left",
     {SDLK_KP_4, SDL_SCANCODE_KP_4, kCtrl | kNum, "4"},
     {s({0, 115})}},
    {"Ctrl+keypad 7 is Ctrl+Home", {SDLK_KP_7, SDL_SCANCODE_KP_7, kCtrl, nullptr}, {s({0, 119})}},
};

// Runs the same test body over the second table. The prefix AltKeypad sets its names apart from
// those under Keys, and has to differ from any other prefix used with this fixture.
INSTANTIATE_TEST_SUITE_P(AltKeypad, WindowKeyTable, ::testing::ValuesIn(kAltKeypadCases), caseName);

// The keystroke itself, where the key strings cannot tell: the codes that
// the PC reports for keys it does not deliver.
struct KeystrokeCase {
    // Only the message of a failure: these cases run in a loop inside one test, so the description
    // never becomes a test's name.
    const char* what;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    Uint16 mod;
    // The character first, then the extended code, as in {8, 14} for Backspace.
    Keystroke expected;
};

// Calls mapKeyPress() directly, without the translator, so text input plays no part. A code that
// gives an empty key string is still visible here: Ctrl+Up is {0, 141}, though its key string in
// the table above is empty.
TEST(WindowKeys, KeystrokesCarryThePcKeyboardCodes) {
    // Some pairs share a character and differ only in the code: Ctrl+H is {8, 35} and Backspace
    // {8, 14}; Ctrl+M is {13, 50} and keypad Enter {13, 224}. Alt with a letter follows the
    // layout, so an A in the place of Q gives 30, not the 16 of Alt+Q. Alt with minus follows the
    // place and gives 130, between Alt+0 with 129 and Alt+= with 131.
    const KeystrokeCase cases[] = {
        {"Alt+Up", SDLK_UP, SDL_SCANCODE_UP, kAlt, {0, 152}},
        {"Alt+keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, kAlt, {0, 0}},
        {"Alt+keypad 8 with Num Lock", SDLK_KP_8, SDL_SCANCODE_KP_8, kAlt | kNum, {0, 0}},
        {"Alt+keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, kAlt, {0, 0}},
        {"keypad 5 without Num Lock", SDLK_KP_5, SDL_SCANCODE_KP_5, kNone, {0, 76}},
        {"Ctrl+keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, kCtrl, {0, 143}},
        {"Ctrl+Up", SDLK_UP, SDL_SCANCODE_UP, kCtrl, {0, 141}},
        {"Alt+Del", SDLK_DELETE, SDL_SCANCODE_DELETE, kAlt, {0, 163}},
        {"Ctrl+H is not Backspace", SDLK_h, SDL_SCANCODE_H, kCtrl, {8, 35}},
        {"Ctrl+M is not Enter", SDLK_m, SDL_SCANCODE_M, kCtrl, {13, 50}},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kNone, {8, 14}},
        {"Ctrl+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kCtrl, {127, 14}},
        {"Alt+Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, kAlt, {0, 14}},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kNone, {13, 224}},
        {"Ctrl+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, kCtrl, {10, 224}},
        {"Ctrl+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kCtrl, {10, 28}},
        {"Ctrl+keypad slash", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, kCtrl, {0, 149}},
        {"Alt+keypad slash", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, kAlt, {0, 164}},
        {"Ctrl+keypad star", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, kCtrl, {0, 150}},
        {"Alt+keypad plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, kAlt, {0, 78}},
        {"Ctrl+keypad minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, kCtrl, {0, 142}},
        {"Alt+Tab", SDLK_TAB, SDL_SCANCODE_TAB, kAlt, {0, 165}},
        {"Ctrl+Tab", SDLK_TAB, SDL_SCANCODE_TAB, kCtrl, {0, 148}},
        {"Alt+space", SDLK_SPACE, SDL_SCANCODE_SPACE, kAlt, {' ', 57}},
        {"Alt+backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, kAlt, {0, 41}},
        {"Alt+slash", SDLK_SLASH, SDL_SCANCODE_SLASH, kAlt, {0, 53}},
        {"Ctrl+6", SDLK_6, SDL_SCANCODE_6, kCtrl, {30, 7}},
        {"Ctrl+backslash", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, kCtrl, {28, 43}},
        {"Alt+PrtSc", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, kAlt, {0, 0}},
        // Alt goes by the key's place for the rest, by the layout's letter for letters.
        {"Alt with the letter of another layout", SDLK_a, SDL_SCANCODE_Q, kAlt, {0, 30}},
        {"Alt+minus by its place", SDLK_RIGHTPAREN, SDL_SCANCODE_MINUS, kAlt, {0, 130}},
    };
    for (const KeystrokeCase& c : cases) {
        // SDL_Keysym wants the scancode before the sym, the reverse of KeystrokeCase; its last
        // field is unused.
        const KeyPress p = mapKeyPress(SDL_Keysym{c.scancode, c.sym, c.mod, 0});
        // The role is checked even for {0, 0}: Alt with a keypad digit still counts as a
        // keystroke, one that carries no codes, and not as a modifier or as nothing.
        EXPECT_EQ(p.role, KeyRole::keystroke) << c.what;
        EXPECT_EQ(p.keystroke.character, c.expected.character) << c.what;
        EXPECT_EQ(p.keystroke.extended, c.expected.extended) << c.what;
    }
}

TEST(WindowKeys, KeysComeOutInTheOrderTypedEachOnce) {
    // Six keys go in and five strings come out, since the press of Alt itself is only a modifier.
    // All six pass through one translator, so a text credited to the wrong press would show as a
    // missing or doubled key.
    const std::vector<std::string> got = keyStrings({
        {SDLK_LALT, SDL_SCANCODE_LALT, kAlt, nullptr},
        {SDLK_x, SDL_SCANCODE_X, kAlt, "x"},  // Alt+X: its text is not a second key
        {SDLK_s, SDL_SCANCODE_S, kNone, "s"},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, nullptr},
        {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, kNone, "["},
        {SDLK_F1, SDL_SCANCODE_F1, kNone, nullptr},
    });
    EXPECT_EQ(got, (std::vector<std::string>{s({0, 45}), "s", "\r", "[", s({0, 59})}));
}

TEST(WindowKeys, HeldKeyRepeatsAndTextWithoutAPressStillTypes) {
    // Driven by hand rather than through keyStrings(), which sends a release after each press and
    // so can show neither a held key nor text that comes alone.
    KeyEventTranslator translator;
    std::deque<Keystroke> typeAhead;
    // Alt+A held down: repeated presses, each with its text, then one release.
    for (int i = 0; i < 3; ++i) {
        // The "a" has to be swallowed after each of the three presses, not only after the first,
        // or letters would turn up between the Alt+A codes.
        translator.translate(keyEvent(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, kAlt), typeAhead);
        translator.translate(textEvent("a"), typeAhead);
    }
    // After the release, no press is left for a text to belong to, so the next text has to be
    // typed and not swallowed as Alt's.
    translator.translate(keyEvent(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, kAlt), typeAhead);
    // An input method commits two characters at once, with no key press.
    translator.translate(textEvent("\xc3\xa9z"), typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    // Three times Alt+A with code 30, then the two characters of the single text event: é, which
    // is 130 in code page 437, and z.
    EXPECT_EQ(got, (std::vector<std::string>{s({0, 30}), s({0, 30}), s({0, 30}), s({130}), "z"}));
}

// A bad sequence must cost only its own bytes: the valid letter right after it still types. The
// cut-off character comes last, where the byte after it is the zero that ends the text, so the
// decoder has to stop there.
TEST(WindowKeys, MalformedTextTypesNothingAndTheRestStillTypes) {
    KeyEventTranslator translator;
    std::deque<Keystroke> typeAhead;
    // An overlong '/', a surrogate, a stray continuation byte, then a cut-off é.
    translator.translate(textEvent("\xc0\xaf"
                                   "a"
                                   "\xed\xa0\x80"
                                   "b"
                                   "\x80"
                                   "c"
                                   "\xc3"),
                         typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
}

// The right Alt key as X11 reports it: Right Alt (KMOD_RALT) on every layout,
// AltGr where the layout makes it type a character of its own.
TEST(WindowKeys, AltGrTypesItsCharacterAndPlainRightAltStaysAlt) {
    // With this modifier the press alone does not settle the key. A text the key would not give by
    // itself means AltGr, so 9 with "]" types the bracket; the key's own text means Alt, so 9 with
    // "9" gives code 128. Ctrl held as well rules AltGr out: Q with Ctrl gives 16, as Alt+Q does.
    constexpr Uint16 kRightAlt = KMOD_RALT;
    const struct {
        const char* what;
        // Several keys where the order matters: an X without text has to come out as Alt+X before
        // the S that follows it, and must not take the text of the S for its own.
        std::vector<Typed> keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"German ] is AltGr+9",
         {{SDLK_9, SDL_SCANCODE_9, kRightAlt, "]"}, {SDLK_8, SDL_SCANCODE_8, kRightAlt, "["}},
         {"]", "["}},
        {"French ] is AltGr with the key of ')'",
         {{SDLK_RIGHTPAREN, SDL_SCANCODE_MINUS, kRightAlt, "]"}},
         {"]"}},
        {"German @ is AltGr+Q", {{SDLK_q, SDL_SCANCODE_Q, kRightAlt, "@"}}, {"@"}},
        {"US right Alt+9 is Alt+9", {{SDLK_9, SDL_SCANCODE_9, kRightAlt, "9"}}, {s({0, 128})}},
        {"US right Alt+S is Alt+S", {{SDLK_s, SDL_SCANCODE_S, kRightAlt, "s"}}, {s({0, 31})}},
        {"right Alt and a key without text is Alt",
         {{SDLK_x, SDL_SCANCODE_X, kRightAlt, nullptr}, {SDLK_s, SDL_SCANCODE_S, kNone, "s"}},
         {s({0, 45}), "s"}},
        {"Ctrl with AltGr is no AltGr",
         {{SDLK_q, SDL_SCANCODE_Q, kRightAlt | kCtrl, "q"}},
         {s({0, 16})}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyStrings(c.keys), c.expected) << c.what;

    // The press is the last event yet: its text may still come. Once the
    // queue is empty, none came, and the Alt keystroke counts.
    KeyEventTranslator translator;
    std::deque<Keystroke> typeAhead;
    translator.translate(keyEvent(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, kRightAlt), typeAhead);
    EXPECT_TRUE(typeAhead.empty());
    // Settles the waiting press as Alt+X, code 45. Whoever feeds the translator has to call this
    // once no more events are queued; otherwise a right Alt key that brings no text stays held
    // back until some later event arrives.
    translator.flush(typeAhead);
    ASSERT_EQ(typeAhead.size(), 1u);
    EXPECT_EQ(translateKeystroke(typeAhead.front()), s({0, 45}));
}

TEST(WindowKeys, AltEnterSwitchesFullScreenAndIsNoKey) {
    // Built by hand in SDL's order: scancode, sym, modifiers, unused. The two Enters differ only
    // in the modifier, so that alone has to decide.
    SDL_Keysym altEnter{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, 0};
    SDL_Keysym enter{SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0};
    EXPECT_TRUE(isFullScreenToggle(altEnter));
    EXPECT_FALSE(isFullScreenToggle(enter));
    // F11 alone switches too, as on every desktop; with a modifier it is the program's key.
    EXPECT_TRUE(isFullScreenToggle(SDL_Keysym{SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, 0}));
    // Num Lock is a state that can stay on for hours, not a key held down, so it must not stop F11
    // from switching. Shift is a held key and does stop it, which leaves Shift+F11 to be mapped
    // like any other key.
    EXPECT_TRUE(isFullScreenToggle(SDL_Keysym{SDL_SCANCODE_F11, SDLK_F11, KMOD_NUM, 0}));
    EXPECT_FALSE(isFullScreenToggle(SDL_Keysym{SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT, 0}));
    // Nothing in the delivered table collides with it: Alt+Enter alone has code 28.
    EXPECT_FALSE(extendedCodeDelivered(mapKeyPress(altEnter).keystroke.extended));
}

// Searches the mapping backwards: for each byte from 128 to 255 it tries every code point from
// U+00A0 to U+25FF, which takes in all of the upper half, from the no-break space to the black
// square at U+25A0. A count of 0 means that a character is missing from the mapping, and 2 that
// two characters share a byte.
TEST(WindowKeys, CodePage437CoversItsUpperHalfOnce) {
    for (int byte = 128; byte < 256; ++byte) {
        int found = 0;
        for (char32_t cp = 0xA0; cp < 0x2600; ++cp) {
            if (codePage437(cp) == byte) ++found;
        }
        EXPECT_EQ(found, 1) << byte;
    }
    // Control characters have no code as text: Tab comes from its key press, as in the table
    // above, and would otherwise be able to arrive twice. The printable ASCII range ends at '~',
    // 126, so 127 is refused although 128 is a character again.
    EXPECT_FALSE(codePage437(U'\t'));
    EXPECT_FALSE(codePage437(0x7F));
    EXPECT_EQ(codePage437(U'~'), 126);
}

}  // namespace

}  // namespace starfield
#endif
