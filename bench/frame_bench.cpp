// The cost of one frame of the star field (draw 300, erase 300, one motion
// step) beside one held picture of the headless display and one picture
// into each recorder, measured in one run and printed as ratios to the frame.
// Every figure is processor time, so that the ratios hold on a busy machine,
// where wall time counts the time other processes had the processor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "display/headless/headless_display.h"
#include "host/console.h"
#include "record/gif_recorder.h"
#include "record/png_frames_recorder.h"
#include "services/random.h"
#include "services/screen.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

constexpr std::int64_t kRefreshNs = 1'000'000'000 / 70;
constexpr int kRecordedPictures = 70;  // one second of the field, in turn

void startHeadlessConsole() {
    ConsoleSetup setup;
    setup.backend = std::make_unique<HeadlessDisplay>();
    startConsole(std::move(setup));
    seedRandom(43200.0);
    placeStars();
}

// Successive pictures of the moving field, as the recorders get them.
const std::vector<std::unique_ptr<DisplayState>>& recordedPictures() {
    static const auto pictures = [] {
        std::vector<std::unique_ptr<DisplayState>> list;
        for (int i = 0; i < kRecordedPictures; ++i) {
            drawStarField(15, 7, 8);
            list.push_back(std::make_unique<DisplayState>(console().display));
            drawStarField(0, 0, 0);
            advanceStars();
        }
        return list;
    }();
    return pictures;
}

void frame(benchmark::State& state) {
    for (auto _ : state) {
        drawStarField(15, 7, 8);
        drawStarField(0, 0, 0);
        advanceStars();
    }
    benchmark::DoNotOptimize(console().display.pixels.data());
}
BENCHMARK(frame)->MeasureProcessCPUTime();

void heldPicture(benchmark::State& state) {
    drawStarField(15, 7, 8);
    for (auto _ : state) holdPicture(0);
    drawStarField(0, 0, 0);
}
BENCHMARK(heldPicture)->MeasureProcessCPUTime();

// Hands the recorder one recorded picture an iteration, one refresh apart;
// returns how many.
std::int64_t feedPictures(benchmark::State& state, PictureSink& recorder) {
    const auto& pictures = recordedPictures();
    std::int64_t at = 0;
    for (auto _ : state) {
        recorder.picture(*pictures[static_cast<std::size_t>(at) % pictures.size()],
                         at * kRefreshNs);
        ++at;
    }
    return at;
}

void pngPicture(benchmark::State& state) {
    char pattern[] = "/tmp/starfield-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern) ? pattern : "";
    if (dir.empty()) return state.SkipWithError("no scratch directory");
    {
        PngFramesRecorder recorder(dir);
        feedPictures(state, recorder);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(pngPicture)->MeasureProcessCPUTime();

// At 70 pictures a second the GIF shows about five in seven; the cost per
// picture includes those it skips.
void gifPicture(benchmark::State& state) {
    RecordingFile sink;
    if (!sink.open("/dev/null").empty()) return state.SkipWithError("cannot open /dev/null");
    GifRecorder recorder("/dev/null", std::move(sink));
    recorder.finish(feedPictures(state, recorder) * kRefreshNs);
}
BENCHMARK(gifPicture)->MeasureProcessCPUTime();

// The console output as usual, then each benchmark's time per iteration
// as a multiple of one frame's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto base = times_.find("frame");
        if (base == times_.end() || base->second <= 0) return;
        std::ostream& out = GetOutputStream();
        out << "\nprocessor time per iteration, beside one frame (draw, erase, motion step):\n";
        for (const char* name : {"frame", "heldPicture", "pngPicture", "gifPicture"}) {
            const auto it = times_.find(name);
            if (it == times_.end()) continue;
            char line[96];
            std::snprintf(line, sizeof line, "  %-12s %12.1f ns %12.4g x frame\n", name, it->second,
                          it->second / base->second);
            out << line;
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

}  // namespace starfield

using namespace starfield;

int main(int argc, char** argv) {
    startHeadlessConsole();
    recordedPictures();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
