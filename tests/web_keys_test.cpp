// The page's keys, as the browser names them (KeyboardEvent.code and .key),
// give the same PC keystrokes as the window's.
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "display/web/browser_keys.h"
#include "services/keyboard.h"

namespace starfield {

// GoogleTest finds this by argument-dependent lookup, which does not look inside the unnamed
// namespace below. Moved in there, it would no longer be found, and a failure would print the
// result without its name.
void PrintTo(PageKeyResult r, std::ostream* os) {
    // Indexed by the enumerator's number, so the names must stand in the order of PageKeyResult's
    // enumerators, and a new enumerator needs its name here, or the lookup reads the wrong entry
    // or runs past the end.
    static constexpr const char* kNames[] = {"modifier", "browsers", "nothing", "keystroke",
                                             "fullScreen"};
    *os << kNames[static_cast<int>(r)];
}

namespace {

// Builds a string from byte values, zeros included. A literal "\0H" would end at its first byte
// when turned into a std::string, while s({0, 72}) keeps both bytes: the 0 that announces an
// extended code, and the code of Up.
std::string s(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

struct Case {
    // Serves both as the message of a failure and, stripped to letters and digits, as part of the
    // test's name.
    const char* what;
    const char* code;
    const char* key;
    // The kPage bits or-ed together; 0 for none.
    unsigned modifiers;
    PageKeyResult result;
    // An empty list means that no keystroke was queued. A list holding one empty string means that
    // a keystroke was queued and a poll takes it, but its key string is empty.
    std::vector<std::string> expected;  // the key strings polls give
};

// A case and a result print as what they are, in failures and test names.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class PageKeyTable : public ::testing::TestWithParam<Case> {};

// Checks the queue and the result separately, since neither tells the whole story: a modifier, a
// key left to the browser and a character that cannot be typed all leave the queue empty, and only
// the result tells them apart.
TEST_P(PageKeyTable, GivesTheKeyStringOfThePcKeyboard) {
    const Case& c = GetParam();
    std::deque<Keystroke> typeAhead;
    const PageKeyResult result = pageKeyPress(c.code, c.key, c.modifiers, typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(result, c.result) << c.what;
}

constexpr unsigned kShift = kPageShift, kCtrl = kPageCtrl, kAlt = kPageAlt, kNum = kPageNumLock,
                   kMeta = kPageMeta, kAltGr = kPageAltGraph;
constexpr PageKeyResult kKey = PageKeyResult::keystroke, kNone = PageKeyResult::nothing,
                        kMod = PageKeyResult::modifier, kBrowser = PageKeyResult::browsers;

// The key's name decides the character and the code decides the place: Semicolon with the UTF-8
// bytes of ö gives 148, its code page 437 value. Ctrl or Alt hands the key to the browser, unless
// AltGr is reported too: Digit8 with "[" types the bracket under kAltGr | kCtrl | kAlt, while
// Digit8 with "8" under kCtrl | kAlt stays a shortcut.
const std::vector<Case> kCases = {
    {"a letter", "KeyS", "s", 0, kKey, {"s"}},
    {"Shift gives the capital", "KeyS", "S", kShift, kKey, {"S"}},
    {"the bracket that makes it faster", "BracketLeft", "[", 0, kKey, {"["}},
    {"the layout decides the character", "Semicolon", "\xc3\xb6", 0, kKey, {s({148})}},
    {"a character outside code page 437 types nothing", "KeyE", "\xe2\x82\xac", 0, kNone, {}},
    {"a dead key types nothing of its own", "BracketLeft", "Dead", 0, kNone, {}},
    {"Enter", "Enter", "Enter", 0, kKey, {"\r"}},
    {"keypad Enter", "NumpadEnter", "Enter", 0, kKey, {"\r"}},
    {"Esc", "Escape", "Escape", 0, kKey, {"\x1b"}},
    {"Backspace", "Backspace", "Backspace", 0, kKey, {"\b"}},
    {"Up", "ArrowUp", "ArrowUp", 0, kKey, {s({0, 72})}},
    {"Del", "Delete", "Delete", 0, kKey, {s({0, 83})}},
    {"keypad 8 without Num Lock is Up", "Numpad8", "ArrowUp", 0, kKey, {s({0, 72})}},
    {"keypad 8 with Num Lock types 8", "Numpad8", "8", kNum, kKey, {"8"}},
    {"keypad minus", "NumpadSubtract", "-", kNum, kKey, {"-"}},
    {"a key the PC keyboard lacks is taken, giving nothing",
     "ContextMenu",
     "ContextMenu",
     0,
     kKey,
     {""}},
    {"a virtual keyboard names no place", "", "a", 0, kKey, {"a"}},
    {"Shift alone is no keystroke", "ShiftLeft", "Shift", kShift, kMod, {}},
    {"AltGr alone is no keystroke", "AltRight", "AltGraph", kAltGr, kMod, {}},
    {"Scroll Lock is a lock, not a key", "ScrollLock", "ScrollLock", 0, kMod, {}},
    {"Meta alone is no keystroke", "MetaLeft", "Meta", kMeta, kMod, {}},
    // The browser's own keys: its shortcuts, the F-keys and Tab.
    {"Ctrl+R reloads", "KeyR", "r", kCtrl, kBrowser, {}},
    {"Ctrl+Shift+Z", "KeyZ", "Z", kCtrl | kShift, kBrowser, {}},
    {"Ctrl+[", "BracketLeft", "[", kCtrl, kBrowser, {}},
    {"Ctrl+plus zooms", "Equal", "+", kCtrl | kShift, kBrowser, {}},
    {"Ctrl+Up", "ArrowUp", "ArrowUp", kCtrl, kBrowser, {}},
    {"Ctrl+PrtSc", "PrintScreen", "PrintScreen", kCtrl, kBrowser, {}},
    {"Alt+Left goes back", "ArrowLeft", "ArrowLeft", kAlt, kBrowser, {}},
    {"Alt+Q", "KeyQ", "q", kAlt, kBrowser, {}},
    {"Alt+Q where Alt changes the character (a Mac)", "KeyQ", "\xc5\x93", kAlt, kBrowser, {}},
    {"Meta+L", "KeyL", "l", kMeta, kBrowser, {}},
    {"F1", "F1", "F1", 0, kBrowser, {}},
    {"F5 reloads", "F5", "F5", 0, kBrowser, {}},
    {"Shift+F12", "F12", "F12", kShift, kBrowser, {}},
    {"Alt+F4", "F4", "F4", kAlt, kBrowser, {}},
    {"Tab moves to the page's controls", "Tab", "Tab", 0, kBrowser, {}},
    {"Shift+Tab", "Tab", "Tab", kShift, kBrowser, {}},
    {"Ctrl+Alt+8 without AltGr is a shortcut", "Digit8", "8", kCtrl | kAlt, kBrowser, {}},
    // The layouts' brackets: AltGr types them, reported alone (X11, as in
    // Linux and Firefox) or with Ctrl and Alt as well (Windows).
    {"German [ is AltGr+8", "Digit8", "[", kAltGr, kKey, {"["}},
    {"German [ with the Ctrl and Alt of Windows",
     "Digit8",
     "[",
     kAltGr | kCtrl | kAlt,
     kKey,
     {"["}},
    {"German ] is AltGr+9", "Digit9", "]", kAltGr | kCtrl | kAlt, kKey, {"]"}},
    {"French [ is AltGr+5", "Digit5", "[", kAltGr, kKey, {"["}},
    {"French ] is AltGr+)", "Minus", "]", kAltGr | kCtrl | kAlt, kKey, {"]"}},
    {"Spanish [ is AltGr+`", "BracketLeft", "[", kAltGr, kKey, {"["}},
    {"Spanish ] is AltGr++", "BracketRight", "]", kAltGr | kCtrl | kAlt, kKey, {"]"}},
    {"Italian [ is AltGr+\xc3\xa8", "BracketLeft", "[", kAltGr, kKey, {"["}},
    {"Swiss ] is AltGr+\xc2\xa8", "BracketRight", "]", kAltGr | kCtrl | kAlt, kKey, {"]"}},
    {"British [ is the key itself", "BracketLeft", "[", 0, kKey, {"["}},
    {"s on the French layout", "KeyS", "s", 0, kKey, {"s"}},
    {"AltGr+E types the euro sign, which code page 437 lacks",
     "KeyE",
     "\xe2\x82\xac",
     kAltGr | kCtrl | kAlt,
     kNone,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, PageKeyTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // A test's name may hold only ASCII letters, digits and underscores,
                             // so spaces and signs are left out: "a letter" becomes "aletter".
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 // The ranges are written out so that the locale plays no part and
                                 // bytes above 127, such as those of è in the Italian case, are
                                 // simply skipped, even where char is signed and they are
                                 // negative.
                                 const bool word = (*c >= 'a' && *c <= 'z') ||
                                                   (*c >= 'A' && *c <= 'Z') ||
                                                   (*c >= '0' && *c <= '9');
                                 if (word) name += *c;
                             }
                             // The index keeps names unique, which GoogleTest insists on. Both
                             // Spanish cases shrink to "SpanishisAltGr" once their brackets and
                             // signs are gone, and only the number in front tells them apart.
                             return std::to_string(info.index) + "_" + name;
                         });

TEST(PageKeys, AltEnterSwitchesFullScreenOnceAndIsNoKey) {
    std::deque<Keystroke> typeAhead;
    EXPECT_EQ(pageKeyPress("Enter", "Enter", kAlt, typeAhead), PageKeyResult::fullScreen);
    EXPECT_EQ(pageKeyPress("NumpadEnter", "Enter", kAlt, typeAhead), PageKeyResult::fullScreen);
    // Holding the keys down sends repeats. If those counted, the page would flip in and out of
    // full screen for as long as Enter was held, so a repeat gives nothing, and is not typed as an
    // Enter either.
    EXPECT_EQ(pageKeyPress("Enter", "Enter", kAlt | kPageRepeat, typeAhead),
              PageKeyResult::nothing);
    EXPECT_TRUE(typeAhead.empty());
}

// Keys pressed one after another come out in the order typed, each once;
// the browser's keys between them leave no trace.
TEST(PageKeys, KeysComeOutInTheOrderTyped) {
    std::deque<Keystroke> typeAhead;
    pageKeyPress("KeyX", "x", 0, typeAhead);
    pageKeyPress("KeyS", "s", 0, typeAhead);
    pageKeyPress("KeyR", "r", kCtrl, typeAhead);
    pageKeyPress("Enter", "Enter", 0, typeAhead);
    // A repeat of an ordinary key does type again, unlike that of Alt+Enter, and Shift does not
    // alter the character, which the key's name has already settled.
    pageKeyPress("BracketLeft", "[", kShift | kPageRepeat, typeAhead);
    pageKeyPress("F1", "F1", 0, typeAhead);
    pageKeyPress("ArrowUp", "ArrowUp", 0, typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    EXPECT_EQ(got, (std::vector<std::string>{"x", "s", "\r", "[", s({0, 72})}));
}

}  // namespace

}  // namespace starfield
