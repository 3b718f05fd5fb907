// The progress line's text: the figures in their places, cut to the
// terminal's width.
#include "host/progress_line.h"

#include <gtest/gtest.h>

namespace starfield {

namespace {

TEST(ProgressLine, FiguresInTheirPlaces) {
    const struct {
        ProgressFigures figures;
        std::size_t columns;
        const char* text;
    } cases[] = {
        {{1, 0, 0}, 79, "starfield: recording: 1 pictures, 0:00.00, 0.00 MB written"},
        {{4237, 60'519'999'999, 5'580'000},
         79,
         "starfield: recording: 4237 pictures, 1:00.51, 5.58 MB written"},
        // Minutes go on past the hour; a recording of 2 h 5 min 3.2 s.
        {{525'000, 7'503'200'000'000, 1'234'567'890},
         79,
         "starfield: recording: 525000 pictures, 125:03.20, 1234.57 MB written"},
        {{4237, 60'519'999'999, 5'580'000}, 30, "starfield: recording: 4237 pic"},
    };
    for (const auto& c : cases) EXPECT_EQ(progressText(c.figures, c.columns), c.text);
}

}  // namespace

}  // namespace starfield
