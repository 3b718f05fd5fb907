// What the window costs the CPU: one held picture (busyWait(0) of the star
// field at full speed: wait for the refresh, present) side by side with the
// headless display's, and one refresh period of a text-mode key wait. Needs
// a display server (Xvfb will do); without one it says so and skips.
#ifdef STARFIELD_HAVE_SDL2
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "display/headless/headless_display.h"
#include "display/window/window_display.h"
#include "host/console.h"
#include "services/screen.h"

namespace starfield {
namespace {

// Opened once: the program has one window for its whole run.
std::unique_ptr<DisplayBackend> theWindow;

void startOn(std::unique_ptr<DisplayBackend> backend) {
    ConsoleSetup setup;
    setup.backend = std::move(backend);
    startConsole(std::move(setup));
}

bool runningOn(const char* name) {
    return console().backend && std::string(console().backend->name()) == name;
}

// 300 stars in the three layer colours, as one frame of the star field.
void drawStars() {
    setScreenMode(13);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245 + 12345;
        plotPixel(static_cast<std::int16_t>((seed >> 8) % 320),
                  static_cast<std::int16_t>((seed >> 20) % 200),
                  static_cast<std::int16_t>(i % 3 == 0   ? 15
                                            : i % 3 == 1 ? 7
                                                         : 8));
    }
}

void BM_HeldPicture_Headless(benchmark::State& state) {
    if (!runningOn("none")) startOn(std::make_unique<HeadlessDisplay>());
    drawStars();
    for (auto _ : state) holdPicture(0);
}

void BM_HeldPicture_Window(benchmark::State& state) {
    if (!runningOn("window")) startOn(std::move(theWindow));
    drawStars();
    for (auto _ : state) holdPicture(0);
}

// The title screen's wait: a poll that follows a poll may wait one refresh.
void BM_TextKeyWait_Window(benchmark::State& state) {
    if (!runningOn("window")) startOn(std::move(theWindow));
    setScreenMode(0);
    console().textOnDisplay = true;  // the text goes into the window
    printLine("waiting for a key");
    KeySource* keys = console().backend->keys();
    for (auto _ : state) keys->takeKeystroke(console().clock.periodNs);
}

// Process CPU: a GL that draws on the CPU would do so in threads of its own.
BENCHMARK(BM_HeldPicture_Headless)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_HeldPicture_Window)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_TextKeyWait_Window)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);

// Keeps each benchmark's CPU time for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.benchmark_name();
            cpuNs[name.substr(0, name.find('/'))] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> cpuNs;
};

}  // namespace

}  // namespace starfield

using namespace starfield;

int main(int argc, char** argv) {
    std::string error;
    theWindow = openWindowDisplay(error);
    if (!theWindow) {
        std::printf("window_present_bench: skipped: %s\n", error.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& cpu = reporter.cpuNs;
    const double periodNs = static_cast<double>(console().clock.periodNs);
    if (cpu.count("BM_HeldPicture_Window") && cpu.count("BM_HeldPicture_Headless")) {
        const double window = cpu["BM_HeldPicture_Window"];
        const double headless = cpu["BM_HeldPicture_Headless"];
        std::printf(
            "CPU per held picture: window %.0f us, headless %.3f us (%.0f times); "
            "the window's is %.1f%% of a refresh period\n",
            window / 1e3, headless / 1e3, headless > 0 ? window / headless : 0.0,
            100.0 * window / periodNs);
    }
    if (cpu.count("BM_TextKeyWait_Window")) {
        std::printf("CPU of a text-mode key wait: %.1f us a refresh period, %.2f%% of a core\n",
                    cpu["BM_TextKeyWait_Window"] / 1e3,
                    100.0 * cpu["BM_TextKeyWait_Window"] / periodNs);
    }
    benchmark::Shutdown();
    return 0;
}
#else
#include <cstdio>

int main() {
    std::puts("window_present_bench: skipped: the window display is not built in");
    return 0;
}
#endif
