// A screensaver's window ends on a deliberate movement of the pointer or a
// click, not on jitter nor on anything in its first half second.
#ifdef STARFIELD_HAVE_SDL2
#include <gtest/gtest.h>

#include "display/window/pointer_watch.h"

namespace starfield {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct Report {
    std::int64_t atMs;
    int x, y;
    bool deliberate;
};

TEST(PointerWatch, DeliberateMovementsOnly) {
    const struct {
        const char* what;
        std::vector<Report> reports;
    } cases[] = {
        {"anything in the first half second rests",
         {{0, 10, 10, false}, {100, 400, 300, false}, {499, 5, 5, false}}},
        {"it rests where the half second left it",
         {{100, 400, 300, false}, {600, 405, 303, false}, {700, 409, 300, true}}},
        {"jitter of a few pixels, many times",
         {{10, 50, 50, false},
          {600, 53, 50, false},
          {650, 47, 52, false},
          {700, 50, 58, false},
          {800, 55, 45, false}}},
        {"a movement beyond the jitter", {{10, 50, 50, false}, {600, 50, 59, true}}},
        {"a slow drift counts once it is far enough",
         {{10, 50, 50, false}, {600, 53, 50, false}, {700, 56, 50, false}, {800, 59, 50, true}}},
        {"the first report after the half second, with none before, only rests",
         {{900, 300, 300, false}, {950, 302, 301, false}, {1000, 320, 300, true}}},
    };
    for (const auto& c : cases) {
        PointerWatch watch(1'000 * kMs);
        for (const Report& r : c.reports) {
            EXPECT_EQ(watch.moved(r.x, r.y, 1'000 * kMs + r.atMs * kMs), r.deliberate)
                << c.what << " at " << r.atMs << " ms";
        }
    }
}

TEST(PointerWatch, ClicksCountAfterTheFirstHalfSecond) {
    const PointerWatch watch(1'000 * kMs);
    EXPECT_FALSE(watch.settled(1'000 * kMs));
    EXPECT_FALSE(watch.settled(1'499 * kMs));
    EXPECT_TRUE(watch.settled(1'500 * kMs));
}

// Where the pointer was when the run started is where it rests: the first
// report after the half second is already measured from there, so a window
// manager's frame that delays or offsets the window's first event changes
// nothing.
TEST(PointerWatch, RestsWhereTheServerSaidItWasAtTheStart) {
    const struct {
        const char* what;
        std::vector<Report> reports;
    } cases[] = {
        {"one pixel from the start is jitter", {{900, 641, 512, false}}},
        {"forty pixels from the start is deliberate", {{900, 680, 512, true}}},
        {"the start point follows the hand in the first half second",
         {{100, 700, 512, false}, {900, 702, 512, false}, {950, 740, 512, true}}},
    };
    for (const auto& c : cases) {
        PointerWatch watch(1'000 * kMs, PointerWatch::Point{640, 512});
        for (const Report& r : c.reports) {
            EXPECT_EQ(watch.moved(r.x, r.y, 1'000 * kMs + r.atMs * kMs), r.deliberate)
                << c.what << " at " << r.atMs << " ms";
        }
    }
}

}  // namespace
}  // namespace starfield

#endif  // STARFIELD_HAVE_SDL2
