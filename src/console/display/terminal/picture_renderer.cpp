#include "console/display/terminal/picture_renderer.h"

#include "console/display/terminal/cell_picture.h"
#include "console/display/terminal/picture_layout.h"
#include "console/display/terminal/resampling.h"
#include "console/display/terminal/text_overlay.h"

namespace {

constexpr const char* kBeginSynchronized = "\x1b[?2026h";
constexpr const char* kEndSynchronized = "\x1b[?2026l";

}  // namespace

struct PictureRenderer::Impl {
    TerminalCapabilities terminal;
    bool configured = false;
    // The screen the layout was made for; another mode lays it out again.
    const ModeDescriptor* laidOutFor = nullptr;
    PictureLayout layout;
    Resampling resampling;
    PaletteMap palette;
    bool wholeNext = true;

    TextOverlay overlay;
    std::vector<std::uint8_t> masked;
    std::vector<std::uint8_t> grid;
    std::vector<TerminalCell> cells;
    TerminalScreen screen;

    void layOut(const DisplayState& display) {
        laidOutFor = display.mode;
        layout = layOutPicture(terminal, display.mode->pixelWidth, display.mode->pixelHeight);
        if (!layout.empty()) {
            resampling.prepare(display.mode->pixelWidth, display.mode->pixelHeight,
                               layout.gridWidth(), layout.gridHeight());
        }
        wholeNext = true;
    }

    void clearScreen(std::string& out) {
        // Black around the picture, as on the adapter's screen.
        screen = TerminalScreen{};
        screen.cells.assign(static_cast<std::size_t>(layout.columns) * layout.rows, TerminalCell{});
        out += "\x1b[0;";
        const TerminalColour black = palette.colour[0];
        appendColourParameters(out, black, terminal.colours, true);
        out += "m\x1b[2J";
        screen.background = black;
    }

    void renderCells(const DisplayState& display, std::string& out) {
        const std::uint8_t* source = display.pixels.data();
        if (wantsTextOverlay(layout, display)) {
            findTextOverlay(display, layout, overlay);
            if (!overlay.covered.empty()) {
                maskCoveredText(display, overlay, masked);
                source = masked.data();
            }
        } else {
            overlay = TextOverlay{};
        }
        resampling.run(source, palette, grid);
        buildCells(grid, layout, palette, overlay, cells);
        emitCellChanges(cells, layout, terminal.columns, terminal.colours, screen, out);
    }
};

PictureRenderer::PictureRenderer() : impl_(std::make_unique<Impl>()) {}
PictureRenderer::~PictureRenderer() = default;

void PictureRenderer::configure(const TerminalCapabilities& capabilities) {
    impl_->terminal = capabilities;
    impl_->configured = true;
    impl_->laidOutFor = nullptr;
    impl_->palette.valid = false;
}

void PictureRenderer::render(const DisplayState& display, std::string& out, bool whole) {
    Impl& r = *impl_;
    if (!display.mode->graphics) return;
    if (r.laidOutFor != display.mode) r.layOut(display);
    if (whole) r.wholeNext = true;
    r.palette.update(display.palette, r.terminal.colours);
    const std::size_t start = out.size();
    if (r.terminal.synchronizedOutput) out += kBeginSynchronized;
    const std::size_t body = out.size();
    if (r.wholeNext) r.clearScreen(out);
    r.wholeNext = false;
    if (!r.layout.empty()) r.renderCells(display, out);
    if (out.size() == body) {
        out.resize(start);  // nothing changed: nothing at all to send
        return;
    }
    if (r.terminal.synchronizedOutput) out += kEndSynchronized;
}

void PictureRenderer::appendCleanup(std::string& out) const { out += "\x1b[0m"; }
