/*
 * Turns the adapter's graphics screen into terminal output, appending only what differs from the
 * picture sent last. render lays the picture out when the mode has changed, updates the palette,
 * clears the screen if a whole picture is due, then takes the cell, sixel or kitty path that the
 * layout names. screen and shown record what the terminal holds, so the appended bytes must reach
 * it complete and in order; after a loss the caller asks for a whole picture.
 */
#include "console/display/terminal/picture_renderer.h"

#include "console/display/terminal/cell_picture.h"
#include "console/display/terminal/picture_layout.h"
#include "console/display/terminal/pixel_pictures.h"
#include "console/display/terminal/resampling.h"
#include "console/display/terminal/text_overlay.h"

namespace {

// Between these two marks a supporting terminal holds back its repaint, so that a half-sent
// picture is not seen.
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
    bool kittyShown = false;

    TextOverlay overlay;
    std::vector<std::uint8_t> masked;
    std::vector<std::uint8_t> grid;
    std::vector<TerminalCell> cells;
    TerminalScreen screen;
    std::vector<std::uint8_t> image;
    ShownImage shown;

    // When the layout is empty, resampling is not prepared and render skips all three paths. Cells
    // and pixels remembered from an earlier layout no longer match the new one, hence the whole
    // redraw.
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
        // The sequence stays open here: the colour parameters follow, then the m that ends it. The
        // erase comes after the colour because terminals commonly fill with the current
        // background.
        out += "\x1b[0;";
        const TerminalColour black = palette.colour[0];
        appendColourParameters(out, black, terminal.colours, true);
        out += "m\x1b[2J";
        screen.background = black;
        // With no old pixels the next image counts as new; on the kitty path this also selects
        // placing an image over editing one.
        shown.pixels.clear();
    }

    void renderSixel(const DisplayState& display, std::string& out) {
        resampling.run(display.pixels.data(), palette, image);
        ImageRectangle r = changedRectangle(image, shown, layout.imageWidth, layout.imageHeight);
        if (r.empty()) return;
        // A sixel image starts at the top-left corner of the cursor's cell.
        r.left -= r.left % layout.cellWidthPx;
        r.top -= r.top % layout.cellHeightPx;
        // With cells 10 pixels wide, a change at left 37 was moved back to 30, so the image starts
        // three columns right of layout.left.
        appendCursorMove(out, -1, -1, layout.top + r.top / layout.cellHeightPx,
                         layout.left + r.left / layout.cellWidthPx);
        appendSixel(out, image, layout.imageWidth, r, display.palette);
        // Where the cursor rests after a sixel image differs between terminals, so it counts as
        // unknown.
        screen.cursorRow = screen.cursorColumn = -1;
        shown.pixels = image;
    }

    void renderKitty(const DisplayState& display, std::string& out) {
        resampling.run(display.pixels.data(), palette, image);
        const ImageRectangle r =
            changedRectangle(image, shown, layout.imageWidth, layout.imageHeight);
        if (r.empty()) return;
        std::string control;
        const std::string id = std::to_string(kKittyImageId);
        if (shown.pixels.empty()) {
            // The whole image, placed once; later pictures edit it in place.
            appendCursorMove(out, -1, -1, layout.top, layout.left);
            control = "a=T,i=" + id + ",p=" + id + ",q=2,C=1";
            if (layout.stretchedByTerminal) {
                control += ",c=" + std::to_string(layout.columns) +
                           ",r=" + std::to_string(layout.rows);
            } else {
                control += ",X=" + std::to_string(layout.offsetX) +
                           ",Y=" + std::to_string(layout.offsetY);
            }
        } else {
            // Edits the first frame of the image already placed, at the corner of the changed
            // rectangle.
            control = "a=f,i=" + id + ",r=1,q=2,x=" + std::to_string(r.left) +
                      ",y=" + std::to_string(r.top);
        }
        appendKittyImage(out, control, image, layout.imageWidth, r, display.palette);
        shown.pixels = image;
        kittyShown = true;
    }

    void renderCells(const DisplayState& display, std::string& out) {
        const std::uint8_t* source = display.pixels.data();
        if (wantsTextOverlay(layout, display)) {
            findTextOverlay(display, layout, overlay);
            // Text drawn as characters is masked out of the pixels first, or it would appear
            // twice, as glyphs and as dots.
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
    // Forces a new layout, and through it a whole picture, at the next render even if the mode is
    // the same.
    impl_->laidOutFor = nullptr;
    impl_->palette.valid = false;
}

void PictureRenderer::render(const DisplayState& display, std::string& out, bool whole) {
    Impl& r = *impl_;
    if (!display.mode->graphics) return;
    if (r.laidOutFor != display.mode) r.layOut(display);
    if (whole) r.wholeNext = true;
    // Must precede clearScreen, which takes its black from this palette.
    r.palette.update(display.palette, r.terminal.colours);
    const std::size_t start = out.size();
    if (r.terminal.synchronizedOutput) out += kBeginSynchronized;
    // If nothing is appended beyond this point, the opening mark is taken back too, and an
    // unchanged picture costs no bytes.
    const std::size_t body = out.size();
    if (r.wholeNext) r.clearScreen(out);
    r.wholeNext = false;
    if (!r.layout.empty()) {
        switch (r.layout.surface) {
            case Surface::cells: r.renderCells(display, out); break;
            case Surface::sixel: r.renderSixel(display, out); break;
            case Surface::kitty: r.renderKitty(display, out); break;
        }
    }
    if (out.size() == body) {
        out.resize(start);  // nothing changed: nothing at all to send
        return;
    }
    if (r.terminal.synchronizedOutput) out += kEndSynchronized;
}

void PictureRenderer::appendCleanup(std::string& out) const {
    // CAN ends a sixel image that a write cut short; out of one it is ignored.
    out += "\x18";
    if (impl_->kittyShown) {
        out += "\x1b_Ga=d,d=I,i=" + std::to_string(kKittyImageId) + ",q=2\x1b\\";
    }
    out += "\x1b[0m";
}
