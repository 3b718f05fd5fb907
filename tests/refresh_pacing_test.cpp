// A real-time display's pictures go on view at their refresh: the wait for
// the refresh ends early by what putting a picture on view has lately
// taken, and never by more than a millisecond.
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

}  // namespace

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
