// A long headless run with random keys: the star invariants after every
// frame, and memory that stays flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "host/console.h"
#include "program/animation.h"
#include "services/random.h"
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr long kDefaultFrames = 300'000;  // the sanitizers make each frame far dearer
#else
constexpr long kDefaultFrames = 10'000'000;
#endif

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Checks the field at every held picture, when no step is in progress.
class InvariantDisplay final : public DisplayBackend {
public:
    long frames = 0;
    long violations = 0;
    long residentAtTenth = 0;
    long frameCount = 0;
    const char* name() const override { return "invariants"; }
    void present(const DisplayState&, std::int64_t) override {
        ++frames;
        const StarField& f = starField;
        for (const StarLayer* layer : {&f.nearLayer, &f.middleLayer, &f.farLayer}) {
            for (int i = 1; i <= kStarsPerLayer; ++i) {
                if (layer->x[i] < 0 || layer->x[i] > 319 || layer->y[i] < 1 || layer->y[i] > 199) {
                    ++violations;
                }
            }
        }
        if (f.middleToggle < 0 || f.middleToggle > 1 || f.farCounter < 0 || f.farCounter > 2) {
            ++violations;
        }
        if (frames == frameCount / 10) residentAtTenth = residentKiB();
    }
};

TEST(Soak, MillionsOfFramesWithRandomKeys) {
    const char* env = std::getenv("STARFIELD_SOAK_FRAMES");
    const long frames = env ? std::atol(env) : kDefaultFrames;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Random keys, never Esc, then Esc after `frames` keys.
    std::thread writer([fd = fds[1], frames] {
        std::mt19937 random(12345);
        const std::string alphabet = "[[]]]s.xS{}\r\t";
        std::string chunk;
        for (long sent = 0; sent < frames;) {
            chunk.clear();
            for (int i = 0; i < 65536 && sent < frames; ++i, ++sent) {
                chunk.push_back(alphabet[random() % alphabet.size()]);
            }
            if (sent == frames) chunk.push_back('\x1b');
            for (std::size_t done = 0; done < chunk.size();) {
                const ssize_t n = write(fd, chunk.data() + done, chunk.size() - done);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        }
        close(fd);
    });
    auto display = std::make_unique<InvariantDisplay>();
    InvariantDisplay& checks = *display;
    checks.frameCount = frames;
    ConsoleSetup setup;
    setup.backend = std::move(display);
    setup.standardInputFd = fds[0];
    startConsole(std::move(setup));
    console().textOnDisplay = true;  // the speed line goes onto the screen
    starField = StarField{};
    seedRandom(1234.5);
    placeStars();
    runStarfield();
    writer.join();
    close(fds[0]);
    EXPECT_EQ(checks.frames, frames + 1);
    EXPECT_EQ(checks.violations, 0);
    // Memory stays flat: no growth worth the name after the first tenth.
    const long residentAtEnd = residentKiB();
    EXPECT_LT(residentAtEnd - checks.residentAtTenth, 2048)
        << "resident " << checks.residentAtTenth << " kB then " << residentAtEnd << " kB";
}

}  // namespace

}  // namespace starfield
