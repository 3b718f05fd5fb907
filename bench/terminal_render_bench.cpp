// Bytes and time per held picture of the animated star field, drawn by the
// terminal picture renderer, at several terminal sizes and in every cell
// mode. Bytes are given as ratios to the least that the changed cells need
// (their glyphs, one shortest cursor step per run of changed cells, the
// colour changes along the way, and around a picture with any change the
// synchronized-update bracket that shows it whole) and to a full redraw;
// time as a ratio to the time budget at 70 pictures a second and to
// building every cell of the same picture from all its pixels, measured
// side by side in processor time.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include "display/headless/headless_display.h"
#include "display/terminal/render/cell_picture.h"
#include "display/terminal/render/picture_renderer.h"
#include "display/terminal/render/resampling.h"
#include "display/terminal/render/sixel_encoder.h"
#include "display/terminal/render/terminal_sequences.h"
#include "host/console.h"
#include "services/random.h"
#include "starfield/star_field.h"

namespace starfield {

namespace {

void startStarField() {
    ConsoleSetup setup;
    setup.backend = std::make_unique<HeadlessDisplay>();
    startConsole(std::move(setup));
    seedRandom(43210);
    placeStars();
}

int utf8Bytes(std::uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

int sgrBytes(TerminalColour c, ColourDepth depth, bool background) {
    std::string s;
    appendColourParameters(s, c, depth, background);
    return static_cast<int>(s.size());
}

// The cells the renderer would show, as its building blocks make them.
struct CellModel {
    PictureLayout layout;
    Resampling resampling;
    PaletteMap palette;
    TextOverlay overlay;
    std::vector<std::uint8_t> masked, grid;
    std::vector<TerminalCell> cells, previous;
    TerminalColour foreground = kNoColour, background = kNoColour;
    int cursorRow = -1, cursorColumn = -1;

    bool synchronized = false;

    CellModel(const TerminalCapabilities& t) {
        synchronized = t.synchronizedOutput;
        layout = layOutPicture(t, 320, 200);
        resampling.prepare(320, 200, layout.gridWidth(), layout.gridHeight());
        palette.update(console().display.palette, t.colours);
    }

    // Every cell from all its source pixels, as a picture drawn whole.
    void build(const DisplayState& d) {
        const std::uint8_t* source = d.pixels.data();
        if (wantsTextOverlay(layout, d)) {
            findTextOverlay(d, layout, overlay);
            if (!overlay.covered.empty()) {
                maskCoveredText(d, overlay, masked);
                source = masked.data();
            }
        }
        resampling.run(source, palette, grid);
        buildCells(grid, layout, palette, overlay, cells);
    }

    // The least bytes that bring the shown cells to those that build made.
    // A picture with any change is one synchronized update, whose bracket
    // is a fixed cost of showing it whole: on a terminal of a cell or two,
    // where a picture changes a cell or none, it is most of the bytes.
    long leastBytes(ColourDepth depth) {
        if (previous.size() != cells.size()) previous.assign(cells.size(), TerminalCell{});
        long bytes = 0;
        bool anyChange = false;
        bool inRun = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const int row = layout.top + static_cast<int>(i) / layout.columns;
            const int column = layout.left + static_cast<int>(i) % layout.columns;
            if (column == layout.left) inRun = false;
            const TerminalCell& c = cells[i];
            if (c == previous[i]) {
                inRun = false;
                continue;
            }
            anyChange = true;
            // The shortest cursor step from where the last run ended.
            if (!inRun) bytes += cursorMoveBytes(cursorRow, cursorColumn, row, column);
            inRun = true;
            cursorRow = row;
            cursorColumn = column + 1;
            const bool fg = c.foreground != kNoColour && c.foreground != foreground;
            const bool bg = c.background != background;
            if (fg || bg) bytes += 3 + (fg && bg ? 1 : 0);
            if (fg) bytes += sgrBytes(c.foreground, depth, false), foreground = c.foreground;
            if (bg) bytes += sgrBytes(c.background, depth, true), background = c.background;
            bytes += utf8Bytes(c.glyph);
            previous[i] = c;
        }
        if (anyChange && synchronized) {
            bytes += static_cast<long>(kBeginSynchronized.size() + kEndSynchronized.size());
        }
        return bytes;
    }
};

// Every time here is the processor time of this thread, so that the
// ratios hold on a busy machine, where wall time also counts the time that
// other processes had the processor.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(double begin, double end) { return end - begin; }

// The targets: at 70 pictures a second at most 1 % of a core up to 80 x 25
// and 3 % above, up to 320 x 100.
double budgetSeconds(int columns, int rows) {
    return (columns * rows <= 80 * 25 ? 0.01 : 0.03) / 70.0;
}

// Bytes of one whole redraw of the field as it stands, by a fresh renderer.
long wholeRedrawBytes(const TerminalCapabilities& t, const DisplayState& d) {
    PictureRenderer fresh;
    fresh.configure(t);
    drawStarField(15, 7, 8);
    std::string out;
    fresh.render(d, out);
    drawStarField(0, 0, 0);
    return static_cast<long>(out.size());
}

void cellPictures(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const auto mode = static_cast<CellMode>(state.range(2));
    const auto depth = static_cast<ColourDepth>(state.range(3));
    startStarField();
    TerminalCapabilities t;
    t.columns = columns;
    t.rows = rows;
    t.colours = depth;
    t.cellMode = mode;
    t.synchronizedOutput = true;
    PictureRenderer renderer;
    renderer.configure(t);
    CellModel model(t);
    DisplayState& d = console().display;
    std::string out;
    renderer.render(d, out);
    model.build(d);
    model.leastBytes(depth);
    long sent = 0, least = 0, pictures = 0, whole = 0;
    double rendering = 0, building = 0;
    for (auto _ : state) {
        drawStarField(15, 7, 8);
        out.clear();
        const auto begin = threadSeconds();
        renderer.render(d, out);
        const auto rendered = threadSeconds();
        model.build(d);
        const auto built = threadSeconds();
        rendering += seconds(begin, rendered);
        building += seconds(rendered, built);
        state.SetIterationTime(seconds(begin, rendered));
        sent += static_cast<long>(out.size());
        least += model.leastBytes(depth);
        ++pictures;
        drawStarField(0, 0, 0);
        advanceStars();
    }
    whole = wholeRedrawBytes(t, d);
    state.counters["bytes"] = static_cast<double>(sent) / pictures;
    state.counters["toLeast"] = static_cast<double>(sent) / static_cast<double>(least);
    state.counters["toWhole"] = static_cast<double>(sent) / pictures / static_cast<double>(whole);
    state.counters["wholeBytes"] = static_cast<double>(whole);
    // Share of one core at 70 pictures a second, and against the target.
    state.counters["coreAt70"] = rendering / pictures * 70.0;
    state.counters["toTarget"] = rendering / pictures / budgetSeconds(columns, rows);
    // Against building every cell of the same pictures (no output written).
    state.counters["toFullBuild"] = rendering / building;
}

void cellArguments(benchmark::internal::Benchmark* b) {
    for (auto [columns, rows] : {std::pair{80, 25}, {160, 50}, {320, 100}}) {
        for (CellMode mode : {CellMode::blocks, CellMode::halfBlocks, CellMode::quadrants,
                              CellMode::sextants, CellMode::braille}) {
            for (ColourDepth depth : {ColourDepth::direct, ColourDepth::indexed256}) {
                b->Args({columns, rows, static_cast<long>(mode), static_cast<long>(depth)});
            }
        }
    }
    // The smallest terminals, where one cell covers much of the screen:
    // their pictures must cost no more than a usual terminal's.
    for (auto [columns, rows] : {std::pair{1, 1}, {2, 1}, {8, 3}}) {
        b->Args({columns, rows, static_cast<long>(CellMode::braille),
                 static_cast<long>(ColourDepth::indexed256)});
    }
    b->ArgNames({"cols", "rows", "mode", "depth"});
}

BENCHMARK(cellPictures)->Apply(cellArguments)->UseManualTime()->Iterations(2000);

// One frame of the program at 80 x 25 in braille (draw the stars, render the
// picture, erase them, move them), as the program runs it: after a pause of
// one refresh, and back to back, by turns, in processor time. The ratio is
// what a pause costs where memory untouched for a refresh comes back from
// far away; the terminal floor (bench/terminal_floor.py), which does no
// work of its own between its writes, pays almost none of it.
void picturesAfterAPause(benchmark::State& state) {
    startStarField();
    TerminalCapabilities t;
    t.columns = 80;
    t.rows = 25;
    t.colours = ColourDepth::indexed256;
    t.cellMode = CellMode::braille;
    t.synchronizedOutput = true;
    PictureRenderer renderer;
    renderer.configure(t);
    DisplayState& d = console().display;
    std::string out;
    renderer.render(d, out);
    double paused[2] = {0, 0}, backToBack[2] = {0, 0};  // rendering, the rest of the frame
    long frames = 0;
    for (auto _ : state) {
        const bool pause = frames++ % 2 == 0;
        if (pause) std::this_thread::sleep_for(std::chrono::microseconds(1'000'000 / 70));
        double* into = pause ? paused : backToBack;
        const double begin = threadSeconds();
        drawStarField(15, 7, 8);
        const double drawn = threadSeconds();
        out.clear();
        renderer.render(d, out);
        const double rendered = threadSeconds();
        drawStarField(0, 0, 0);
        advanceStars();
        const double end = threadSeconds();
        into[0] += rendered - drawn;
        into[1] += (drawn - begin) + (end - rendered);
    }
    const double each = static_cast<double>(frames / 2);
    state.counters["renderUs"] = paused[0] / each * 1e6;
    state.counters["renderToBackToBack"] = paused[0] / backToBack[0];
    state.counters["starsUs"] = paused[1] / each * 1e6;
    state.counters["starsToBackToBack"] = paused[1] / backToBack[1];
}

BENCHMARK(picturesAfterAPause)->Iterations(1400);

// Real pixels: bytes per picture against the same picture drawn whole, and
// the time.
void pixelPictures(benchmark::State& state) {
    startStarField();
    TerminalCapabilities t;
    t.columns = static_cast<int>(state.range(0));
    t.rows = static_cast<int>(state.range(1));
    t.pixels = static_cast<PixelProtocol>(state.range(2));
    // 8 x 16 enlarges the screen by whole steps; 6 x 13 (xterm's own font) does not.
    t.cellWidthPx = static_cast<int>(state.range(3));
    t.cellHeightPx = t.cellWidthPx == 8 ? 16 : 13;
    PictureRenderer renderer;
    renderer.configure(t);
    DisplayState& d = console().display;
    std::string out;
    renderer.render(d, out);
    long sent = 0, pictures = 0, whole = 0;
    double rendering = 0;
    for (auto _ : state) {
        drawStarField(15, 7, 8);
        out.clear();
        const auto begin = threadSeconds();
        renderer.render(d, out);
        const auto end = threadSeconds();
        rendering += seconds(begin, end);
        state.SetIterationTime(seconds(begin, end));
        sent += static_cast<long>(out.size());
        // The same picture drawn whole by a fresh renderer, untimed: the
        // field's bytes change from picture to picture by a few per cent.
        PictureRenderer fresh;
        fresh.configure(t);
        std::string all;
        fresh.render(d, all);
        whole += static_cast<long>(all.size());
        ++pictures;
        drawStarField(0, 0, 0);
        advanceStars();
    }
    state.counters["bytes"] = static_cast<double>(sent) / pictures;
    state.counters["wholeBytes"] = static_cast<double>(whole) / pictures;
    state.counters["toWhole"] = static_cast<double>(sent) / static_cast<double>(whole);
    state.counters["coreAt70"] = rendering / pictures * 70.0;
}

BENCHMARK(pixelPictures)
    ->ArgsProduct({{80, 160},
                   {25, 50},
                   {static_cast<long>(PixelProtocol::sixel),
                    static_cast<long>(PixelProtocol::kitty)},
                   {8, 6}})
    ->ArgNames({"cols", "rows", "protocol", "cellw"})
    ->UseManualTime()
    ->Iterations(300);

// The sixel encoder as it was, scanning each band once per colour, kept to
// be timed beside the one-pass encoder.
void appendSixelRescanning(std::string& out, const std::vector<std::uint8_t>& image, int width,
                           const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    std::array<bool, 256> used{};
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
        for (int x = r.left; x <= r.right; ++x) used[row[x]] = true;
    }
    appendSixelOpening(out, w, h, used, palette);
    std::vector<char> line(static_cast<std::size_t>(w));
    for (int band = r.top; band <= r.bottom; band += 6) {
        const int rows = std::min(6, r.bottom - band + 1);
        std::array<int, 256> inBand{};
        for (int dy = 0; dy < rows; ++dy) {
            const std::uint8_t* row = image.data() + static_cast<std::size_t>(band + dy) * width;
            for (int x = r.left; x <= r.right; ++x) ++inBand[row[x]];
        }
        // The band's commonest colour goes first as one solid run; the others
        // paint over it, so it never breaks around them.
        const auto base =
            static_cast<int>(std::max_element(inBand.begin(), inBand.end()) - inBand.begin());
        out += '#';
        appendDecimal(out, base);
        appendSixelRun(out, static_cast<char>('?' + (1 << rows) - 1), w);
        for (int c = 0; c < 256; ++c) {
            if (inBand[static_cast<std::size_t>(c)] == 0 || c == base) continue;
            int end = 0;  // past the last column with a sixel of this colour
            for (int x = 0; x < w; ++x) {
                int bits = 0;
                for (int dy = 0; dy < rows; ++dy) {
                    if (image[static_cast<std::size_t>(band + dy) * width + r.left + x] == c) {
                        bits |= 1 << dy;
                    }
                }
                line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
                if (bits) end = x + 1;
            }
            out += "$#";
            appendDecimal(out, c);
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && line[static_cast<std::size_t>(x + run)] ==
                                            line[static_cast<std::size_t>(x)]) {
                    ++run;
                }
                appendSixelRun(out, line[static_cast<std::size_t>(x)], run);
                x += run;
            }
        }
        if (band + 6 <= r.bottom) out += '-';
    }
    out += kStringTerminator;
}

// One sixel picture of the star field as the renderer makes it (the image
// resampled to the layout), encoded by the one-pass encoder and by the
// rescanning one, side by side; the bytes must be the same.
void sixelEncoders(benchmark::State& state) {
    startStarField();
    TerminalCapabilities t;
    t.columns = static_cast<int>(state.range(0));
    t.rows = static_cast<int>(state.range(1));
    t.pixels = PixelProtocol::sixel;
    t.cellWidthPx = 8;
    t.cellHeightPx = 16;
    const PictureLayout layout = layOutPicture(t, 320, 200);
    Resampling resampling;
    resampling.prepare(320, 200, layout.imageWidth, layout.imageHeight);
    PaletteMap palette;
    DisplayState& d = console().display;
    palette.update(d.palette, t.colours);
    const ImageRectangle whole{0, 0, layout.imageWidth - 1, layout.imageHeight - 1};
    std::vector<std::uint8_t> image;
    SixelEncoder encoder;
    std::string onePass, rescanned;
    double onePassSeconds = 0, rescannedSeconds = 0;
    long pictures = 0;
    for (auto _ : state) {
        drawStarField(15, 7, 8);
        resampling.run(d.pixels.data(), palette, image);
        onePass.clear();
        rescanned.clear();
        const auto begin = threadSeconds();
        encoder.append(onePass, image, layout.imageWidth, whole, d.palette);
        const auto middle = threadSeconds();
        appendSixelRescanning(rescanned, image, layout.imageWidth, whole, d.palette);
        const auto end = threadSeconds();
        if (onePass != rescanned) state.SkipWithError("the encoders' bytes differ");
        onePassSeconds += seconds(begin, middle);
        rescannedSeconds += seconds(middle, end);
        state.SetIterationTime(seconds(begin, middle));
        ++pictures;
        drawStarField(0, 0, 0);
        advanceStars();
    }
    state.counters["bytes"] = static_cast<double>(onePass.size());
    state.counters["onePassUs"] = onePassSeconds / pictures * 1e6;
    state.counters["rescannedUs"] = rescannedSeconds / pictures * 1e6;
    state.counters["toRescanned"] = onePassSeconds / rescannedSeconds;
}

BENCHMARK(sixelEncoders)
    ->Args({80, 25})
    ->Args({160, 50})
    ->ArgNames({"cols", "rows"})
    ->UseManualTime()
    ->Iterations(300);

}  // namespace

}  // namespace starfield

using namespace starfield;

BENCHMARK_MAIN();
