// The keyboard's type-ahead: room for 15 keystrokes, taken in the order
// typed, and an Esc that is never lost, whatever burst came before it.
#include "machine/type_ahead.h"

#include <gtest/gtest.h>

#include <string>

namespace starfield {

namespace {

// The characters of what the type-ahead holds, taken out in order.
std::string takeAll(TypeAhead& typeAhead) {
    std::string taken;
    while (auto k = typeAhead.take()) taken.push_back(static_cast<char>(k->character));
    return taken;
}

// Types every key before taking any, so a long burst meets a full type-ahead, and returns what
// survived. The second field of each keystroke stays 0, because takeAll() looks at the characters
// alone.
std::string typed(const std::string& keys) {
    TypeAhead typeAhead;
    for (const char c : keys) typeAhead.type(Keystroke{static_cast<std::uint8_t>(c), 0});
    EXPECT_LE(typeAhead.size(), TypeAhead::kRoom);
    return takeAll(typeAhead);
}

TEST(TypeAhead, HoldsFifteenKeysInTheOrderTypedAndKeepsEsc) {
    const std::string abc = "abcdefghijklmnopqrstuvwxyz";
    const std::string esc = "\x1b";
    struct Case {
        const char* what;
        std::string keys;
        std::string expected;
    };
    // With room for 15, a burst of 255 s and then Esc gives 14 s and the Esc: the Esc takes the
    // place of the last key held. Once an Esc waits in a full type-ahead, further keys and a
    // second Esc are dropped and push nothing out.
    const Case cases[] = {
        {"a few keys", "[s]", "[s]"},
        {"more than there is room for", abc, abc.substr(0, 15)},
        {"Esc after a burst", std::string(255, 's') + esc, std::string(14, 's') + esc},
        {"Esc into room left", "ab" + esc + "cd", "ab" + esc + "cd"},
        {"keys after Esc in a full type-ahead", abc + esc + "xyz", abc.substr(0, 14) + esc},
        {"a second Esc", abc + esc + esc, abc.substr(0, 14) + esc},
        {"Esc first, then a burst", esc + abc, esc + abc.substr(0, 14)},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.keys), c.expected) << c.what;
}

TEST(TypeAhead, TellsWhetherEscWaitsAndEmpties) {
    TypeAhead typeAhead;
    EXPECT_FALSE(typeAhead.take());
    typeAhead.type({'a', 30});
    EXPECT_FALSE(typeAhead.holdsEscape());
    typeAhead.type({27, 1});
    EXPECT_TRUE(typeAhead.holdsEscape());
    // Takes the 'a', known by its 30, so that the Esc is still waiting when clear() runs and has
    // to be forgotten along with it.
    const auto first = typeAhead.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->extended, 30);
    typeAhead.clear();
    EXPECT_TRUE(typeAhead.empty());
    EXPECT_FALSE(typeAhead.holdsEscape());
}

}  // namespace

}  // namespace starfield
