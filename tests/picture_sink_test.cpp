// What the recorders are told: every held picture of mode 13 with the
// refresh it shows at, and when the last one leaves view.
#include <gtest/gtest.h>

#include "console_fixture.h"
#include "services/screen.h"

namespace starfield {

namespace {

struct SinkLog {
    std::vector<std::int64_t> pictures;
    std::vector<std::int64_t> finishes;
};

class LoggingSink final : public PictureSink {
public:
    explicit LoggingSink(SinkLog& log) : log_(log) {}
    void picture(const DisplayState&, std::int64_t atNs) override { log_.pictures.push_back(atNs); }
    void finish(std::int64_t endNs) override { log_.finishes.push_back(endNs); }

private:
    SinkLog& log_;
};

class PictureSinkTest : public ConsoleTest {
protected:
    void SetUp() override {
        start();
        console().sinks.push_back(std::make_unique<LoggingSink>(sinkLog));
        period = console().clock.periodNs;
    }
    SinkLog sinkLog;
    std::int64_t period = 0;
};

}  // namespace

TEST_F(PictureSinkTest, ThePictureLastHeldStaysOnViewUntilTheNextRefresh) {
    holdPicture(0);  // text mode: no picture for the recorders
    setScreenMode(13);
    holdPicture(0);
    holdPicture(3);
    setScreenMode(12);
    setScreenMode(0);
    holdPicture(0);
    EXPECT_EQ(sinkLog.pictures, (std::vector<std::int64_t>{2 * period, 3 * period}));
    // Held for three units from the third refresh, the last picture gives way
    // at the first refresh after them.
    EXPECT_EQ(sinkLog.finishes, (std::vector<std::int64_t>{7 * period}));
}

}  // namespace starfield
