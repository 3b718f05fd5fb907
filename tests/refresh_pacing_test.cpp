// A real-time display's pictures go on view at their refresh: the wait for
// the refresh ends early by what putting a picture on view has lately
// taken, and never by more than a millisecond. A run held up for a while
// catches up with its pictures' timeline, within a quarter of a second.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "host/console.h"
#include "services/screen.h"

namespace starfield {

namespace {

// Keeps its own time: each present takes `costNs`, each wait ends at its deadline.
class SlowDisplay final : public DisplayBackend {
public:
    // The deadlines are shared: the console keeps its display after the run.
    SlowDisplay(std::int64_t costNs, std::shared_ptr<std::vector<std::int64_t>> deadlines)
        : costNs_(costNs), deadlines_(std::move(deadlines)) {}
    const char* name() const override { return "slow"; }
    bool realTime() const override { return true; }
    void present(const DisplayState&, std::int64_t) override { spinUntil(monotonicNs() + costNs_); }
    void waitUntil(std::int64_t deadlineNs) override {
        deadlines_->push_back(deadlineNs);
        spinUntil(deadlineNs);
    }

private:
    static void spinUntil(std::int64_t ns) {
        while (monotonicNs() < ns) {
        }
    }
    std::int64_t costNs_;
    std::shared_ptr<std::vector<std::int64_t>> deadlines_;
};

// How early the wait before each picture after the first ended: every
// picture is held for no time, so its waits are for its refresh, then
// (at once) for the end of its showing at that same refresh.
std::vector<std::int64_t> leadsWithPresentCost(std::int64_t costNs) {
    auto kept = std::make_shared<std::vector<std::int64_t>>();
    ConsoleSetup setup;
    setup.backend = std::make_unique<SlowDisplay>(costNs, kept);
    startConsole(std::move(setup));
    setScreenMode(13);
    for (int i = 0; i < 40; ++i) holdPicture(0);
    const std::vector<std::int64_t>& deadlines = *kept;
    std::vector<std::int64_t> leads;
    for (std::size_t i = 2; i < deadlines.size(); i += 2) {
        leads.push_back(deadlines[i] - deadlines[i - 1]);
    }
    return leads;
}

// Waits as a real display does; the present of one chosen picture is held
// up, as a process is that the machine does not run for a while.
class StallingDisplay final : public DisplayBackend {
public:
    StallingDisplay(int stalledPicture, std::int64_t stallNs, std::shared_ptr<int> presents)
        : stalledPicture_(stalledPicture), stallNs_(stallNs), presents_(std::move(presents)) {}
    const char* name() const override { return "stalling"; }
    bool realTime() const override { return true; }
    void present(const DisplayState&, std::int64_t) override {
        if ((*presents_)++ == stalledPicture_) spinUntil(monotonicNs() + stallNs_);
    }
    void waitUntil(std::int64_t deadlineNs) override { spinUntil(deadlineNs); }

private:
    static void spinUntil(std::int64_t ns) {
        while (monotonicNs() < ns) {
        }
    }
    int stalledPicture_;
    std::int64_t stallNs_;
    std::shared_ptr<int> presents_;
};

class RefreshLog final : public PictureSink {
public:
    explicit RefreshLog(std::shared_ptr<std::vector<std::int64_t>> refreshes)
        : refreshes_(std::move(refreshes)) {}
    void picture(const DisplayState&, std::int64_t atNs) override { refreshes_->push_back(atNs); }
    void finish(std::int64_t) override {}

private:
    std::shared_ptr<std::vector<std::int64_t>> refreshes_;
};

struct HeldPictures {
    std::vector<std::int64_t> refreshes;  // as the recorders are told them
    int presented = 0;                    // as the display was asked to show
};

// 30 pictures held for one unit each, as the closing fall holds them, with
// the present of one of them held up.
HeldPictures holdWithStall(int stalledPicture, std::int64_t stallNs) {
    auto refreshes = std::make_shared<std::vector<std::int64_t>>();
    auto presents = std::make_shared<int>(0);
    ConsoleSetup setup;
    setup.backend = std::make_unique<StallingDisplay>(stalledPicture, stallNs, presents);
    setup.sinks.push_back(std::make_unique<RefreshLog>(refreshes));
    startConsole(std::move(setup));
    setScreenMode(13);
    for (int i = 0; i < 30; ++i) holdPicture(1);
    return {*refreshes, *presents};
}

}  // namespace

TEST(RefreshPacing, APictureHeldUpDoesNotDelayTheOnesAfterIt) {
    const HeldPictures held = holdWithStall(10, 100'000'000);
    const std::vector<std::int64_t>& refreshes = held.refreshes;
    ASSERT_EQ(refreshes.size(), 30u);
    // Each picture is on view for a unit and gives way at the next refresh:
    // two refreshes apiece, the held-up one and those after it included.
    const std::int64_t step = 2 * console().clock.periodNs;
    for (std::size_t i = 1; i < refreshes.size(); ++i) {
        EXPECT_EQ(refreshes[i] - refreshes[0], step * static_cast<std::int64_t>(i)) << i;
    }
    // The two whose showing had passed during the 100 ms were not shown at
    // all (the third after it is late but on view), and are counted skipped.
    const std::uint64_t skipped = console().stats.picturesSkipped;
    EXPECT_GE(skipped, 2u);
    EXPECT_EQ(static_cast<std::uint64_t>(held.presented) + skipped, 30u);
}

TEST(RefreshPacing, ARunHeldUpForLongStartsItsTimelineAgain) {
    const std::vector<std::int64_t> refreshes = holdWithStall(5, 2 * kMostCatchUpNs).refreshes;
    ASSERT_EQ(refreshes.size(), 30u);
    const std::int64_t step = 2 * console().clock.periodNs;
    // No burst of pictures to make up for half a second: the one after the
    // hold-up comes when it can, and the pictures go on from there.
    EXPECT_GT(refreshes[6] - refreshes[5], 2 * kMostCatchUpNs);
    for (std::size_t i = 7; i < refreshes.size(); ++i) {
        EXPECT_EQ(refreshes[i] - refreshes[i - 1], step) << i;
    }
}

TEST(RefreshPacing, ASlowPresentStartsEarlyByAtMostAMillisecond) {
    const std::vector<std::int64_t> leads = leadsWithPresentCost(3'000'000);
    ASSERT_EQ(leads.size(), 39u);
    // Learnt slowly: one slow present moves the next wait a little.
    EXPECT_GT(leads.front(), 0);
    EXPECT_LT(leads.front(), 1'000'000);
    for (std::size_t i = 10; i < leads.size(); ++i) EXPECT_EQ(leads[i], 1'000'000) << i;
}

TEST(RefreshPacing, AQuickPresentWaitsForItsRefresh) {
    for (const std::int64_t lead : leadsWithPresentCost(0)) {
        EXPECT_GE(lead, 0);
        EXPECT_LT(lead, 1'000'000);
    }
}

}  // namespace starfield
