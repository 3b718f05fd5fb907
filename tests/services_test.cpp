// Random numbers, the clock, the command tail and key translation.
#include <gtest/gtest.h>

#include "host/console.h"
#include "services/clock.h"
#include "services/command_tail.h"
#include "services/keyboard.h"
#include "services/random.h"

namespace starfield {

namespace {

// Returns the raw 24-bit state after one step, so that tests can compare exact integers;
// randomUnit gives that same new state divided by 2^24.
std::uint32_t drawState() {
    randomUnit();
    return console().randomState;
}

TEST(Random, FirstValuesFromTheInitialState) {
    console().randomState = 327680;
    EXPECT_EQ(drawState(), 11837123u);
    EXPECT_EQ(drawState(), 8949370u);
    EXPECT_EQ(drawState(), 9722709u);
    console().randomState = 327680;
    EXPECT_FLOAT_EQ(randomUnit(), 11837123.0f / 16777216.0f);
}

// The low byte survives a seeding, so the state is set beforehand to make the result repeatable.
// For 43200 the bits above it become 0x58E5, which gives 0x58E500 = 5825792; a seed of 0 clears
// them.
TEST(Random, SeedReplacesBits8To23) {
    console().randomState = 327680;
    seedRandom(43200);
    EXPECT_EQ(console().randomState, 5825792u);
    EXPECT_EQ(drawState(), 9236419u);
    EXPECT_EQ(drawState(), 8625018u);
    console().randomState = 327680;
    seedRandom(0);
    EXPECT_EQ(console().randomState, 0u);
    EXPECT_EQ(drawState(), 12820163u);
}

// In a double near 43200, adding 1/256 or 1/128 changes only bits 29 and 30, so the upper 32 bits,
// and the state seeded from them, stay the same.
TEST(Random, SeedsDifferingBelowBit32SeedAlike) {
    for (double seed : {43200.0, 43200.00390625, 43200.0078125}) {
        console().randomState = 327680;
        seedRandom(seed);
        EXPECT_EQ(console().randomState, 5825792u) << seed;
    }
    console().randomState = 0x0500AB;
    seedRandom(43200);
    EXPECT_EQ(console().randomState & 0xFF, 0xABu);  // low bits kept
}

// One draw for each possible 24-bit state: a full period meets zero once and ends where it began.
// The largest state, 16777215, is exact in a float, so its fraction stays below 1.
TEST(Random, FullPeriodNeverOneAndZeroOnce) {
    console().randomState = 327680;
    int zeros = 0;
    for (std::uint32_t i = 0; i < (1u << 24); ++i) {
        const float u = randomUnit();
        ASSERT_LT(u, 1.0f);
        if (u == 0.0f) ++zeros;
    }
    EXPECT_EQ(zeros, 1);
    EXPECT_EQ(console().randomState, 327680u);  // back where it started
}

TEST(Clock, SecondsSinceMidnight) {
    EXPECT_EQ(timeOfDayFromHundredths(0), 0.0f);
    EXPECT_EQ(timeOfDayFromHundredths(4320000), 43200.0f);
    // Floats of this size are 1/128 s apart, so 86399.99 becomes 86399.9921875, still short of
    // midnight.
    EXPECT_EQ(timeOfDayFromHundredths(8639999), 86399.9921875f);
    EXPECT_EQ(timeOfDayFromHundredths(1), 0.01f);
}

TEST(Clock, FixedTimeOfDay) {
    console().fixedTimeOfDay = 4320000;
    EXPECT_EQ(timeOfDay(), 43200.0f);
    console().fixedTimeOfDay.reset();
    const float now = timeOfDay();
    EXPECT_GE(now, 0.0f);
    EXPECT_LT(now, 86400.0f);
}

// Leading spaces go, but a leading tab and trailing spaces stay; a carriage return or NUL ends the
// tail. Letters are raised, while byte 0xE9 and '{', which follows 'z', pass through.
TEST(CommandTail, Normalised) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"   ", ""},
        {" -x", "-X"},
        {"-X ", "-X "},
        {"\t-X", "\t-X"},
        {"-x foo", "-X FOO"},
        {"ab\rcd", "AB"},
        {std::string("ab\0cd", 5), "AB"},
        {"\xe9z{", "\xe9Z{"},
    };
    for (const auto& [tail, expected] : cases) {
        EXPECT_EQ(normaliseTail(tail), expected) << '"' << tail << '"';
    }
}

TEST(Keys, CharactersComeBackUnchanged) {
    for (int code = 1; code < 256; ++code) {
        // 253 yields nothing even with scan code 0; 224 and 240 can mark a key without a
        // character, whose scan code then decides.
        if (code == 253 || code == 224 || code == 240) continue;
        const auto key = translateKeystroke({static_cast<std::uint8_t>(code), 0});
        ASSERT_EQ(key, std::string(1, static_cast<char>(code))) << code;
    }
    EXPECT_EQ(translateKeystroke({253, 0}), "");
}

TEST(Keys, EnhancedKeyboardMarksKeysWithoutCharacter) {
    EXPECT_EQ(translateKeystroke({224, 72}), std::string("\0H", 2));  // grey Up
    EXPECT_EQ(translateKeystroke({240, 141}), "");                    // not delivered
}

TEST(Keys, ExtendedCodesDelivered) {
    const std::vector<int> delivered = {3,  15, 16, 25, 30, 38,  44,  50,  59,  68,  71,  72,  73,
                                        75, 77, 79, 83, 84, 113, 114, 119, 120, 131, 132, 133, 140};
    const std::vector<int> consumed = {0,  1,  2,  4,  14, 26, 29,  39,  43, 51,
                                       58, 69, 70, 74, 76, 78, 141, 151, 255};
    for (int e : delivered) {
        // The result is two characters, NUL and then the code: 59 gives NUL and ';'. A plain C
        // string would end at the NUL.
        EXPECT_EQ(translateKeystroke({0, static_cast<std::uint8_t>(e)}),
                  std::string({'\0', static_cast<char>(e)}))
            << e;
    }
    for (int e : consumed) {
        EXPECT_EQ(translateKeystroke({0, static_cast<std::uint8_t>(e)}), "") << e;
    }
}

}  // namespace

}  // namespace starfield
