/*
 * Runs the star animation frame by frame, with a key polled at the start of each frame and applied
 * at its end. The speed setting is the delay handed to busyWait, so 0 is the fastest, and a frame
 * counter decides when the speed line is blanked.
 */
#include <string>

#include "program/animation.h"
#include "services/keyboard.h"
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

constexpr std::int16_t kFastest = 0;
constexpr std::int16_t kSlowest = 10;
constexpr std::int16_t kSpeedLineRow = 23;
constexpr const char* kSpeedLabel = "Speed :";
constexpr const char* kSpeedLineBlank = "                 ";  // 17 blanks

}  // namespace

void runStarfield() {
    std::string frameKey;
    std::int16_t speedSetting = 0;
    std::int16_t speedLineShown = 0;
    std::int16_t speedLineFrames = 0;
    const std::string escape = charString(27);
    for (;;) {
        frameKey = pollKey();
        drawStarField(15, 7, 8);
        busyWait(speedSetting);
        drawStarField(0, 0, 0);
        advanceStars();
        if (frameKey == "[") --speedSetting;
        if (speedSetting < kFastest) speedSetting = kFastest;
        if (frameKey == "]") ++speedSetting;
        if (speedSetting > kSlowest) speedSetting = kSlowest;
        if (frameKey == "s") {
            moveCursor(kSpeedLineRow, 1);
            printText(kSpeedLabel);
            printNumberLine(speedSetting);
            speedLineShown = 1;
        }
        // The frame of the key press counts as the first, and another "s" while the line stands
        // does not restart the count.
        if (speedLineShown == 1) ++speedLineFrames;
        if (speedLineFrames == kSpeedLineFrames) {
            moveCursor(kSpeedLineRow, 1);
            printLine(kSpeedLineBlank);
            speedLineShown = 0;
            speedLineFrames = 0;
        }
        // Tested last, so the frame that read Esc still erases and moves its stars before the loop
        // ends.
        if (frameKey == escape) break;
    }
}

}  // namespace starfield
