// The page's keys, as the browser names them (KeyboardEvent.code and .key),
// give the same PC keystrokes as the window's.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "display/web/browser_keys.h"
#include "services/keyboard.h"

namespace starfield {

namespace {

std::string s(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out.push_back(static_cast<char>(b));
    return out;
}

struct Case {
    const char* what;
    const char* code;
    const char* key;
    unsigned modifiers;
    std::vector<std::string> expected;  // the key strings polls give
};

class PageKeyTable : public ::testing::TestWithParam<Case> {};

TEST_P(PageKeyTable, GivesTheKeyStringOfThePcKeyboard) {
    const Case& c = GetParam();
    std::deque<Keystroke> typeAhead;
    const PageKeyResult result = pageKeyPress(c.code, c.key, c.modifiers, typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(result, typeAhead.empty() ? PageKeyResult::nothing : PageKeyResult::keystroke)
        << c.what;
}

constexpr unsigned kShift = kPageShift, kCtrl = kPageCtrl, kAlt = kPageAlt, kNum = kPageNumLock;

const std::vector<Case> kCases = {
    {"a letter", "KeyS", "s", 0, {"s"}},
    {"Shift gives the capital", "KeyS", "S", kShift, {"S"}},
    {"the bracket that makes it faster", "BracketLeft", "[", 0, {"["}},
    {"the layout decides the character", "Semicolon", "\xc3\xb6", 0, {s({148})}},
    {"a character outside code page 437 types nothing", "KeyE", "\xe2\x82\xac", 0, {}},
    {"a dead key types nothing of its own", "BracketLeft", "Dead", 0, {}},
    {"Enter", "Enter", "Enter", 0, {"\r"}},
    {"keypad Enter", "NumpadEnter", "Enter", 0, {"\r"}},
    {"Esc", "Escape", "Escape", 0, {"\x1b"}},
    {"Backspace", "Backspace", "Backspace", 0, {"\b"}},
    {"Shift+Tab", "Tab", "Tab", kShift, {s({0, 15})}},
    {"Ctrl+A", "KeyA", "a", kCtrl, {s({1})}},
    {"Ctrl+C goes on as code 3", "KeyC", "c", kCtrl, {s({3})}},
    {"Ctrl+Shift+Z", "KeyZ", "Z", kCtrl | kShift, {s({26})}},
    {"Ctrl+2", "Digit2", "2", kCtrl, {s({0, 3})}},
    {"Ctrl+[ is Esc", "BracketLeft", "[", kCtrl, {"\x1b"}},
    {"Alt+Q", "KeyQ", "q", kAlt, {s({0, 16})}},
    {"Alt+Q where Alt changes the character (a Mac)", "KeyQ", "\xc5\x93", kAlt, {s({0, 16})}},
    {"Alt+1", "Digit1", "1", kAlt, {s({0, 120})}},
    {"Alt+= by its place", "Equal", "=", kAlt, {s({0, 131})}},
    {"F1", "F1", "F1", 0, {s({0, 59})}},
    {"Shift+F12", "F12", "F12", kShift, {s({0, 136})}},
    {"Alt+F1", "F1", "F1", kAlt, {s({0, 104})}},
    {"Up", "ArrowUp", "ArrowUp", 0, {s({0, 72})}},
    {"Ctrl+PgUp", "PageUp", "PageUp", kCtrl, {s({0, 132})}},
    {"Del", "Delete", "Delete", 0, {s({0, 83})}},
    {"Ctrl+Up has no code: taken, giving nothing", "ArrowUp", "ArrowUp", kCtrl, {""}},
    {"keypad 8 without Num Lock is Up", "Numpad8", "ArrowUp", 0, {s({0, 72})}},
    {"keypad 8 with Num Lock types 8", "Numpad8", "8", kNum, {"8"}},
    {"keypad minus", "NumpadSubtract", "-", kNum, {"-"}},
    {"Ctrl+PrtSc", "PrintScreen", "PrintScreen", kCtrl, {s({0, 114})}},
    {"a key the PC keyboard lacks is taken, giving nothing", "ContextMenu", "ContextMenu", 0, {""}},
    {"a virtual keyboard names no place", "", "a", 0, {"a"}},
    {"Shift alone is no keystroke", "ShiftLeft", "Shift", kShift, {}},
    {"AltGr alone is no keystroke", "AltRight", "AltGraph", 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, PageKeyTable, ::testing::ValuesIn(kCases));

TEST(PageKeys, AltEnterSwitchesFullScreenOnceAndIsNoKey) {
    std::deque<Keystroke> typeAhead;
    EXPECT_EQ(pageKeyPress("Enter", "Enter", kAlt, typeAhead), PageKeyResult::fullScreen);
    EXPECT_EQ(pageKeyPress("NumpadEnter", "Enter", kAlt, typeAhead), PageKeyResult::fullScreen);
    EXPECT_EQ(pageKeyPress("Enter", "Enter", kAlt | kPageRepeat, typeAhead),
              PageKeyResult::nothing);
    EXPECT_TRUE(typeAhead.empty());
}

// Keys pressed one after another come out in the order typed, each once.
TEST(PageKeys, KeysComeOutInTheOrderTyped) {
    std::deque<Keystroke> typeAhead;
    pageKeyPress("KeyX", "x", kAlt, typeAhead);
    pageKeyPress("KeyS", "s", 0, typeAhead);
    pageKeyPress("Enter", "Enter", 0, typeAhead);
    pageKeyPress("BracketLeft", "[", kShift | kPageRepeat, typeAhead);
    pageKeyPress("F1", "F1", 0, typeAhead);
    std::vector<std::string> got;
    for (const Keystroke& k : typeAhead) got.push_back(translateKeystroke(k));
    EXPECT_EQ(got, (std::vector<std::string>{s({0, 45}), "s", "\r", "[", s({0, 59})}));
}

}  // namespace

}  // namespace starfield
