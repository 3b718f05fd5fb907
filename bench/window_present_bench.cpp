// CPU time of one held picture in the window, side by side with the headless
// display's, on a mode 13 star picture. Needs a display server (Xvfb will
// do); without one it says so and skips.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/display/headless_display.h"
#include "console/screen.h"

#ifdef STARFIELD_HAVE_SDL2
#include "console/display/window/window_display.h"
#endif

namespace {

// 300 stars in the three layer colours, as one frame of the star field.
void drawStars() {
    setScreenMode(13);
    std::uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245 + 12345;
        const auto x = static_cast<std::int16_t>((seed >> 8) % 320);
        const auto y = static_cast<std::int16_t>((seed >> 20) % 200);
        plotPixel(x, y, i % 3 == 0 ? 15 : i % 3 == 1 ? 7 : 8);
    }
}

#ifdef STARFIELD_HAVE_SDL2
// Opened once: the program has one window for its whole run.
std::unique_ptr<DisplayBackend> theWindow;
#endif

// Starts the console on this display, unless it already runs on it.
void startWith(std::unique_ptr<DisplayBackend> backend) {
    if (!backend) return;
    ConsoleSetup setup;
    setup.backend = std::move(backend);
    startConsole(std::move(setup));
    drawStars();
}

// One held picture, busyWait(0) as the star field at full speed holds it:
// wait for the refresh, present, go on.
void holdPictures(benchmark::State& state) {
    for (auto _ : state) holdPicture(0);
}

void BM_HeldPicture_Headless(benchmark::State& state) {
    if (std::string(console().backend ? console().backend->name() : "") != "none") {
        startWith(std::make_unique<HeadlessDisplay>());
    }
    holdPictures(state);
}

#ifdef STARFIELD_HAVE_SDL2
void BM_HeldPicture_Window(benchmark::State& state) {
    startWith(std::move(theWindow));
    holdPictures(state);
}
#endif

// Keeps the CPU time of each benchmark to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> cpu;
};

}  // namespace

BENCHMARK(BM_HeldPicture_Headless)->MeasureProcessCPUTime()->UseRealTime();
#ifdef STARFIELD_HAVE_SDL2
// Process CPU: a software GL renders in threads of its own.
BENCHMARK(BM_HeldPicture_Window)->MeasureProcessCPUTime()->UseRealTime()->MinTime(2.0);
#endif

int main(int argc, char** argv) {
#ifndef STARFIELD_HAVE_SDL2
    std::puts("window_present_bench: skipped: the window display is not built in");
    return 0;
#else
    std::string error;
    theWindow = openWindowDisplay(error);
    if (!theWindow) {
        std::printf("window_present_bench: skipped: %s\n", error.c_str());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto headless = reporter.cpu.find("BM_HeldPicture_Headless/process_time/real_time");
    const auto window = reporter.cpu.find("BM_HeldPicture_Window/min_time:2.000/process_time/real_time");
    if (headless != reporter.cpu.end() && window != reporter.cpu.end() && headless->second > 0) {
        std::printf("CPU per held picture: window %.1f us, headless %.3f us, ratio %.0f\n",
                    window->second / 1e3, headless->second / 1e3,
                    window->second / headless->second);
    }
    benchmark::Shutdown();
    return 0;
#endif
}
