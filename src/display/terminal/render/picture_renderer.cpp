#include "display/terminal/render/picture_renderer.h"

#include <algorithm>
#include <cstring>

#include "display/terminal/render/cell_picture.h"
#include "display/terminal/render/changed_blocks.h"
#include "display/terminal/render/changed_regions.h"
#include "display/terminal/render/kitty_encoder.h"
#include "display/terminal/render/picture_layout.h"
#include "display/terminal/render/resampling.h"
#include "display/terminal/render/sixel_encoder.h"
#include "display/terminal/render/terminal_sequences.h"
#include "display/terminal/render/text_overlay.h"

namespace starfield {

namespace {

// Estimated bytes of another sixel image (its start, colours, the solid
// first run of each band, its end), and of each lit pixel painted again; a
// dark cell costs about a byte. Measured on the star field, whose changes are
// everywhere, these merge its changes into one image: splitting them only
// repeated the overhead.
constexpr int kSixelOverhead = 150;
constexpr int kSixelLitPixel = 2;
// Kitty edits its image to the pixel: the changed blocks' differing pixels
// go as a few edits of their bounds a picture, transparent between them (a
// command costs kitty far more than its pixels do). Kitty blocks are this
// many pixels square.
constexpr int kKittyBlock = 8;

}  // namespace

struct PictureRenderer::Impl {
    TerminalCapabilities terminal;
    // The screen the layout was made for; another mode lays it out again.
    const ModeDescriptor* laidOutFor = nullptr;
    PictureLayout layout;
    Resampling resampling;
    PaletteMap palette;
    bool wholeNext = true;
    bool kittyShown = false;

    // The blocks (cells, or cells of an image) to make again this picture.
    ChangedBlocks changed;
    TextOverlay overlay;
    std::vector<PlacedCharacter> lastOverlay;
    bool noTextWritten = false;  // the last look at the text cells found none written
    std::vector<TextOverlay::Cell> lastCovered;
    std::vector<std::uint8_t> masked;      // the screen with the covered text blanked
    bool maskedShown = false;              // masked was the last picture's source
    std::vector<std::uint8_t> coverFlags;  // by text cell: 1 covered last picture, 2 now
    std::vector<std::uint8_t> grid;
    std::vector<std::uint8_t> lastGrid;  // reduced grids: the grid of the last picture
    std::vector<int> changedGaps;
    std::vector<TerminalCell> cells;
    TerminalScreen screen;
    std::vector<std::uint8_t> image;
    std::vector<int> blockCost;              // sixel: of each block, as changedRegions takes it
    std::vector<ImageRectangle> edits;       // kitty: the rectangles of this picture
    std::vector<std::uint16_t> litInColumn;  // scratch of updateImage
    std::vector<std::uint8_t> gridDirty;     // grid pixels listed in dirtyGrid
    std::vector<int> dirtyGrid;              // grid pixels to make again
    // Where the display's pixel log stood at the last picture, and the
    // pixels plotted since then when they are all that can have changed.
    const DisplayState* loggedDisplay = nullptr;
    std::uint64_t loggedListed = 0;
    std::uint64_t loggedUnlisted = 0;
    bool plottedKnown = false;
    std::vector<PlottedPixel> plotted;
    bool imageShown = false;
    SixelEncoder sixelEncoder;
    KittyEncoder kittyEncoder;

    // Lists in `plotted` the pixels plotted since the last picture, when
    // nothing else changed the screen and the log still holds them all.
    bool listPlotted(const DisplayState& display) {
        const PixelLog& log = display.pixelLog;
        if (!log.complete || loggedDisplay != &display || log.unlisted != loggedUnlisted ||
            log.listed < loggedListed || log.listed - loggedListed > kPixelLogSize) {
            return false;
        }
        // The ring's stretch from the last picture's place on, in at most two pieces.
        const auto from = static_cast<std::size_t>(loggedListed % kPixelLogSize);
        const auto count = static_cast<std::size_t>(log.listed - loggedListed);
        const std::size_t first = std::min(count, kPixelLogSize - from);
        plotted.assign(log.at.begin() + from, log.at.begin() + from + first);
        plotted.insert(plotted.end(), log.at.begin(), log.at.begin() + (count - first));
        return true;
    }

    void noteLog(const DisplayState& display) {
        loggedDisplay = &display;
        loggedListed = display.pixelLog.listed;
        loggedUnlisted = display.pixelLog.unlisted;
    }

    // Marks the blocks that changed since the last picture and lists the pixels.
    void markSourceChanges(const std::uint8_t* source) {
        if (plottedKnown) {
            changed.markListedChanges(source, plotted);
        } else {
            changed.markSourceChanges(source);
        }
    }

    void layOut(const DisplayState& display) {
        laidOutFor = display.mode;
        layout = layOutPicture(terminal, display.mode->pixelWidth, display.mode->pixelHeight);
        if (!layout.empty()) {
            resampling.prepare(display.mode->pixelWidth, display.mode->pixelHeight,
                               layout.gridWidth(), layout.gridHeight());
            if (layout.surface == Surface::cells) {
                changed.prepare(resampling, layout.subWidth, layout.subHeight);
            } else if (layout.surface == Surface::sixel) {
                // A sixel image starts at a cell's top-left corner: cells are the blocks.
                changed.prepare(resampling, layout.cellWidthPx, layout.cellHeightPx);
            } else {
                changed.prepare(resampling, kKittyBlock, kKittyBlock);
            }
        }
        wholeNext = true;
    }

    void clearScreen(std::string& out) {
        // Black around the picture, as on the adapter's screen. The screen
        // is erased in the terminal's own colours first: qterminal keeps
        // what a line held past its right edge when the window narrows,
        // and shows it again when the window widens, unless the line was
        // erased in those colours since.
        screen = TerminalScreen{};
        screen.cells.assign(static_cast<std::size_t>(layout.columns) * layout.rows, TerminalCell{});
        const TerminalColour black = palette.colour[0];
        out += kResetColours;
        out += kEraseScreen;
        if (terminal.colours != ColourDepth::none) {
            out += kResetColoursThen;
            appendColourParameters(out, black, terminal.colours, true);
            out += 'm';
            out += kEraseScreen;
        }
        screen.background = black;
        imageShown = false;
    }

    // Brings the image up to this picture and marks the blocks that changed.
    void updateImage(const DisplayState& display, bool everything) {
        const std::uint8_t* source = display.pixels.data();
        if (everything || !imageShown) {
            changed.markAll();
            changed.keepSource(source);
            resampling.run(source, palette, image);
        } else {
            markSourceChanges(source);
            refreshChangedPixels(source, image);
        }
    }

    // The estimated sixel bytes of painting each marked block again.
    void costSixelBlocks() {
        const int litCost = kSixelLitPixel;
        const int darkCost = 1;
        blockCost.resize(changed.marked.size());
        const std::uint8_t darkest = palette.darkest;  // a local: the image's bytes may alias it
        std::uint64_t darkWord;
        std::memset(&darkWord, darkest, sizeof darkWord);
        litInColumn.resize(static_cast<std::size_t>(layout.imageWidth));
        for (int row = 0; row < changed.rows; ++row) {
            const int first = changed.first[static_cast<std::size_t>(row)];
            const int end = changed.last[static_cast<std::size_t>(row)];
            if (first > end) continue;
            // The lit pixels of each image column over the block row, in one
            // pass along the rows, then summed block by block.
            const ImageRectangle span = blockPixels({first, row, end, row});
            std::uint16_t* lit = litInColumn.data();
            std::fill(lit + span.left, lit + span.right + 1, std::uint16_t{0});
            for (int y = span.top; y <= span.bottom; ++y) {
                const std::uint8_t* line =
                    image.data() + static_cast<std::size_t>(y) * layout.imageWidth;
                // Mostly dark: eight pixels at a time where none is lit.
                int x = span.left;
                for (; x + 8 <= span.right + 1; x += 8) {
                    std::uint64_t eight;
                    std::memcpy(&eight, line + x, sizeof eight);
                    if (eight == darkWord) continue;
                    for (int k = x; k < x + 8; ++k) lit[k] += line[k] != darkest;
                }
                for (; x <= span.right; ++x) lit[x] += line[x] != darkest;
            }
            for (int column = first; column <= end; ++column) {
                if (!changed.isMarked(row, column)) continue;
                const ImageRectangle r = blockPixels({column, row, column, row});
                int inBlock = 0;
                for (int x = r.left; x <= r.right; ++x) inBlock += lit[x];
                blockCost[static_cast<std::size_t>(row) * changed.columns + column] =
                    darkCost + inBlock * litCost;
            }
        }
    }

    // The image pixels of a rectangle of blocks.
    ImageRectangle blockPixels(const BlockRectangle& b) const {
        return {b.left * changed.blockWidth, b.top * changed.blockHeight,
                std::min(layout.imageWidth, (b.right + 1) * changed.blockWidth) - 1,
                std::min(layout.imageHeight, (b.bottom + 1) * changed.blockHeight) - 1};
    }

    void renderSixel(const DisplayState& display, bool everything, std::string& out) {
        updateImage(display, everything);
        costSixelBlocks();
        // Konsole paints the cell after a sixel image in its own background
        // where no image covers it: after the picture's right edge that is a
        // column of it between the picture and the black margin. Blanks in
        // the black the screen was cleared with paint it back.
        const int after = layout.left + layout.columns;
        std::vector<BlockRectangle> regions = changedRegions(changed, blockCost, kSixelOverhead);
        // Changes all over the picture cost as much as the whole picture,
        // and more in the headers of several images: then it goes whole.
        long area = 0;
        for (const BlockRectangle& b : regions) {
            area += static_cast<long>(b.right - b.left + 1) * (b.bottom - b.top + 1);
        }
        const long blocks = static_cast<long>(changed.columns) * changed.rows;
        if (regions.size() > 1 && area * 4 >= blocks * 3) {
            regions.assign(1, {0, 0, changed.columns - 1, changed.rows - 1});
        }
        for (const BlockRectangle& b : regions) {
            appendCursorMove(out, -1, -1, layout.top + b.top, layout.left + b.left);
            sixelEncoder.append(out, image, layout.imageWidth, blockPixels(b), display.palette);
            if (b.right != changed.columns - 1 || after >= terminal.columns) continue;
            for (int row = b.top; row <= b.bottom; ++row) {
                appendCursorMove(out, -1, -1, layout.top + row, after);
                out += ' ';
            }
        }
        changed.clear();
        screen.cursorRow = screen.cursorColumn = -1;
        imageShown = true;
    }

    void renderKitty(const DisplayState& display, bool everything, std::string& out) {
        const std::string id = std::to_string(kKittyImageId);
        const ImageRectangle whole{0, 0, layout.imageWidth - 1, layout.imageHeight - 1};
        if (!imageShown) {
            // The whole image, placed once; later pictures edit it in place.
            updateImage(display, true);
            appendCursorMove(out, -1, -1, layout.top, layout.left);
            std::string control = "a=T,i=" + id + ",p=" + id + ",q=2,C=1";
            if (layout.stretchedByTerminal) {
                control +=
                    ",c=" + std::to_string(layout.columns) + ",r=" + std::to_string(layout.rows);
            } else {
                control +=
                    ",X=" + std::to_string(layout.offsetX) + ",Y=" + std::to_string(layout.offsetY);
            }
            kittyEncoder.append(out, control, image, layout.imageWidth, whole, display.palette);
        } else if (everything) {
            // A new palette changes the colours of the same indices anywhere.
            updateImage(display, true);
            edits.assign(1, whole);
            kittyEncoder.appendChanges(out, "a=f,i=" + id + ",r=1,q=2", image, layout.imageWidth,
                                       edits, display.palette);
        } else {
            updateImage(display, false);
            listKittyEdits();
            kittyEncoder.appendChanges(out, "a=f,i=" + id + ",r=1,q=2", image, layout.imageWidth,
                                       edits, display.palette);
        }
        changed.clear();
        imageShown = true;
        kittyShown = true;
    }

    // Lists in `edits` the image pixels that this picture's changes made
    // again: the image's rectangle of each changed screen pixel and the gaps
    // between them that changed, where the image is larger than the screen,
    // else each grid pixel the changes reached. Pixels among them that came
    // out as they were are sent all the same, which the terminal shows as
    // before.
    void listKittyEdits() {
        edits.clear();
        if (resampling.gridWidth > resampling.sourceWidth ||
            resampling.gridHeight > resampling.sourceHeight) {
            for (const int at : changed.changedPixels) {
                const auto x = static_cast<std::size_t>(at % resampling.sourceWidth);
                const auto y = static_cast<std::size_t>(at / resampling.sourceWidth);
                edits.push_back({resampling.firstColumn[x], resampling.firstRow[y],
                                 resampling.lastColumn[x], resampling.lastRow[y]});
            }
            for (const int at : changedGaps) {
                const int gx = at % resampling.gridWidth;
                const int gy = at / resampling.gridWidth;
                edits.push_back({gx, gy, gx, gy});
            }
        } else {
            for (const int at : dirtyGrid) {
                const int gx = at % resampling.gridWidth;
                const int gy = at / resampling.gridWidth;
                edits.push_back({gx, gy, gx, gy});
            }
        }
    }

    void renderCells(const DisplayState& display, bool everything, std::string& out) {
        lastOverlay.swap(overlay.characters);
        lastCovered.swap(overlay.covered);
        if (!wantsTextOverlay(layout, display)) {
            overlay = TextOverlay{};
            noTextWritten = false;
        } else if (plottedKnown && noTextWritten) {
            // Plots write no text: where there was none, there is none.
            overlay.characters.clear();
            overlay.covered.clear();
        } else {
            noTextWritten = !findTextOverlay(display, layout, overlay);
        }
        const std::uint8_t* source = pictureSource(display);
        if (everything) {
            changed.markAll();
            if (!gridIsReduced()) changed.keepSource(source);
            resampling.run(source, palette, grid);
            buildCells(grid, layout, palette, overlay, cells);
        } else {
            // Only the cells whose pixels changed, and those that text took or left.
            if (gridIsReduced() && plottedKnown && !readsAboutTheScreen(plotted.size())) {
                refreshPlotted(source);
            } else if (gridIsReduced()) {
                // Each grid pixel covers several screen pixels: one pass over
                // the screen, which skips its dark stretches a word at a time,
                // reads half what comparing it with the last one would, and
                // the grids' difference marks exactly the cells that changed.
                grid.swap(lastGrid);
                resampling.run(source, palette, grid);
                markChangedGridBlocks();
            } else {
                markSourceChanges(source);
                refreshChangedPixels(source, grid);
            }
            for (const std::vector<PlacedCharacter>* text : {&lastOverlay, &overlay.characters}) {
                for (const PlacedCharacter& placed : *text) {
                    int row = 0;
                    int column = 0;
                    if (overlaidCell(placed, layout, row, column)) changed.mark(row, column);
                }
            }
            rebuildMarkedCells();
            placeOverlay(overlay, layout, palette, cells);
        }
        emitCellChanges(cells, layout, changed, terminal.columns, terminal.colours, screen, out);
        changed.clear();
    }

    // The screen as the picture shows it, the covered text blanked. Where
    // the plotted pixels are known, the pixels of the cells covered last
    // picture or now but not both join them, and the blanked copy is
    // brought up to date only there.
    const std::uint8_t* pictureSource(const DisplayState& display) {
        const bool masking = !overlay.covered.empty();
        if (!masking && !maskedShown) return display.pixels.data();
        const ModeDescriptor& mode = *display.mode;
        coverFlags.resize(static_cast<std::size_t>(mode.textColumns) * mode.textRows);
        const auto flag = [&](const TextOverlay::Cell& c) -> std::uint8_t& {
            return coverFlags[static_cast<std::size_t>(c.row) * mode.textColumns + c.column];
        };
        for (const TextOverlay::Cell& c : lastCovered) flag(c) |= 1;
        for (const TextOverlay::Cell& c : overlay.covered) flag(c) |= 2;
        if (plottedKnown) {
            for (const auto* coveredCells : {&lastCovered, &overlay.covered}) {
                for (const TextOverlay::Cell& c : *coveredCells) {
                    if (flag(c) == 3) continue;
                    for (int dy = 0; dy < mode.cellHeight; ++dy) {
                        for (int dx = 0; dx < mode.cellWidth; ++dx) {
                            plotted.push_back(
                                {static_cast<std::uint16_t>(c.column * mode.cellWidth + dx),
                                 static_cast<std::uint16_t>(c.row * mode.cellHeight + dy)});
                        }
                    }
                }
            }
        }
        if (masking && plottedKnown && maskedShown) {
            for (const PlottedPixel p : plotted) {
                const bool covered =
                    coverFlags[static_cast<std::size_t>(p.y / mode.cellHeight) * mode.textColumns +
                               p.x / mode.cellWidth] &
                    2;
                const std::size_t at = static_cast<std::size_t>(p.y) * mode.pixelWidth + p.x;
                masked[at] = covered ? 0 : display.pixels[at];
            }
        } else if (masking) {
            maskCoveredText(display, overlay, masked);
        }
        for (const auto* coveredCells : {&lastCovered, &overlay.covered}) {
            for (const TextOverlay::Cell& c : *coveredCells) flag(c) = 0;
        }
        maskedShown = masking;
        return masking ? masked.data() : display.pixels.data();
    }

    bool gridIsReduced() const {
        return resampling.gridWidth <= resampling.sourceWidth &&
               resampling.gridHeight <= resampling.sourceHeight;
    }

    // Marks the blocks where the grid differs from lastGrid, eight grid
    // pixels at a time where they agree.
    void markChangedGridBlocks() {
        const std::size_t width = static_cast<std::size_t>(resampling.gridWidth);
        for (int gy = 0; gy < resampling.gridHeight; ++gy) {
            const std::uint8_t* now = grid.data() + static_cast<std::size_t>(gy) * width;
            const std::uint8_t* before = lastGrid.data() + static_cast<std::size_t>(gy) * width;
            const int row = gy / changed.blockHeight;
            std::size_t gx = 0;
            while (gx < width) {
                if (gx + 8 <= width) {
                    std::uint64_t a;
                    std::uint64_t b;
                    std::memcpy(&a, now + gx, sizeof a);
                    std::memcpy(&b, before + gx, sizeof b);
                    if (a == b) {
                        gx += 8;
                        continue;
                    }
                }
                if (now[gx] != before[gx])
                    changed.mark(row, static_cast<int>(gx) / changed.blockWidth);
                ++gx;
            }
        }
    }

    // Makes again the grid pixels that the changed source pixels reach.
    void refreshChangedPixels(const std::uint8_t* source, std::vector<std::uint8_t>& target) {
        changedGaps.clear();
        if (resampling.gridWidth > resampling.sourceWidth ||
            resampling.gridHeight > resampling.sourceHeight) {
            refreshEnlarged(source, target);
        } else {
            refreshReduced(source, target);
        }
    }

    // A finer grid: each changed pixel's own target rectangle, and the blocks
    // of the gaps between spans that changed too.
    void refreshEnlarged(const std::uint8_t* source, std::vector<std::uint8_t>& target) {
        for (const int at : changed.changedPixels) {
            const auto x = static_cast<std::size_t>(at % resampling.sourceWidth);
            const auto y = static_cast<std::size_t>(at / resampling.sourceWidth);
            resampling.refresh(source, palette, target, resampling.firstColumn[x],
                               resampling.firstRow[y], resampling.lastColumn[x],
                               resampling.lastRow[y], &changedGaps);
        }
        for (const int at : changedGaps) {
            changed.mark(at / resampling.gridWidth / changed.blockHeight,
                         at % resampling.gridWidth / changed.blockWidth);
        }
    }

    // A grid no finer than the screen (no gaps): each grid pixel that the
    // changed pixels reach is made once, since where a grid pixel covers many
    // source pixels (a small terminal) many changes reach the same one.
    void refreshReduced(const std::uint8_t* source, std::vector<std::uint8_t>& target) {
        listReachedGridPixels(changed.changedPixels);
        if (readsAboutTheScreen(dirtyGrid.size())) {
            for (const int at : dirtyGrid) gridDirty[static_cast<std::size_t>(at)] = 0;
            resampling.run(source, palette, target);
            return;
        }
        for (const int at : dirtyGrid) {
            resampling.remake(source, palette, target.data(), at % resampling.gridWidth,
                              at / resampling.gridWidth);
            gridDirty[static_cast<std::size_t>(at)] = 0;
        }
    }

    // A grid no finer than the screen, from the pixels plotted since the
    // last picture, a few hundred; the rest of the screen is not read. A
    // pixel now brighter than its grid pixel takes it, and one of the grid
    // pixel's own colour changes nothing; any other (dimmer, as where a star
    // left) may have been the brightest, so its grid pixel is made again
    // from its source pixels. Changed grid pixels mark their cell.
    void refreshPlotted(const std::uint8_t* source) {
        const auto width = static_cast<std::size_t>(resampling.sourceWidth);
        const auto gridWidth = static_cast<std::size_t>(resampling.gridWidth);
        // A picture comes after a pause of a refresh, which leaves the grid
        // and the screen rows beside the plots far from the processor: all
        // are asked for first, so that they arrive together rather than one
        // after another (their places are worked out without a table, which
        // would be as far away). The rows above and below a plot hold the
        // rest of its grid pixel's source pixels.
        const std::size_t lastPixel = width * static_cast<std::size_t>(resampling.sourceHeight) - 1;
        for (const PlottedPixel p : plotted) {
            const auto gx = static_cast<std::size_t>(resampling.shrunkColumn(p.x));
            const auto gy = static_cast<std::size_t>(resampling.shrunkRow(p.y));
            __builtin_prefetch(grid.data() + gy * gridWidth + gx);
            const std::size_t at = p.y * width + p.x;
            __builtin_prefetch(source + (at >= width ? at - width : 0));
            __builtin_prefetch(source + std::min(at + width, lastPixel));
        }
        for (const PlottedPixel p : plotted) {
            const int gx = resampling.shrunkColumn(p.x);
            const int gy = resampling.shrunkRow(p.y);
            std::uint8_t& shown =
                grid[static_cast<std::size_t>(gy) * gridWidth + static_cast<std::size_t>(gx)];
            const std::uint8_t now = source[p.y * width + p.x];
            if (now == shown) continue;
            if (palette.key[now] > palette.key[shown]) {
                shown = now;
                changed.markGridPixel(gx, gy);
            } else if (resampling.remake(source, palette, grid.data(), gx, gy)) {
                changed.markGridPixel(gx, gy);
            }
        }
    }

    // Whether making this many pixels of a grid no finer than the screen
    // would read about as much as the whole screen: then one pass over it
    // (which skips dark stretches a word at a time) is cheaper.
    bool readsAboutTheScreen(std::size_t gridPixels) const {
        const long long covered =
            static_cast<long long>(resampling.sourceWidth / resampling.gridWidth + 1) *
            (resampling.sourceHeight / resampling.gridHeight + 1);
        const long long screenPixels =
            static_cast<long long>(resampling.sourceWidth) * resampling.sourceHeight;
        return static_cast<long long>(gridPixels) * covered * 4 >= screenPixels;
    }

    // Lists in dirtyGrid, once each, the grid pixels that `pixels` reach.
    void listReachedGridPixels(const std::vector<int>& pixels) {
        gridDirty.resize(static_cast<std::size_t>(resampling.gridWidth) * resampling.gridHeight);
        dirtyGrid.clear();
        for (const int at : pixels) {
            const auto x = static_cast<std::size_t>(at % resampling.sourceWidth);
            const auto y = static_cast<std::size_t>(at / resampling.sourceWidth);
            for (int gy = resampling.firstRow[y]; gy <= resampling.lastRow[y]; ++gy) {
                const std::size_t line = static_cast<std::size_t>(gy) * resampling.gridWidth;
                for (int gx = resampling.firstColumn[x]; gx <= resampling.lastColumn[x]; ++gx) {
                    std::uint8_t& dirty = gridDirty[line + static_cast<std::size_t>(gx)];
                    if (dirty) continue;
                    dirty = 1;
                    dirtyGrid.push_back(static_cast<int>(line) + gx);
                }
            }
        }
    }

    void rebuildMarkedCells() {
        // As with the plots, the cells' places are asked for before they are
        // made: their sub-pixels, and the cells as made and as shown.
        const auto gridWidth = static_cast<std::size_t>(layout.gridWidth());
        const bool shown = screen.cells.size() == cells.size();
        changed.forEachMarked([&](int row, int column) {
            const std::size_t at = static_cast<std::size_t>(row) * layout.columns + column;
            __builtin_prefetch(cells.data() + at, 1);
            if (shown) __builtin_prefetch(screen.cells.data() + at);
            const std::uint8_t* top = grid.data() +
                                      static_cast<std::size_t>(row) * layout.subHeight * gridWidth +
                                      static_cast<std::size_t>(column) * layout.subWidth;
            for (int y = 0; y < layout.subHeight; ++y) __builtin_prefetch(top + y * gridWidth);
        });
        changed.forEachMarked([&](int row, int column) {
            cells[static_cast<std::size_t>(row) * layout.columns + column] =
                buildCell(grid, layout, palette, row, column);
        });
    }
};

PictureRenderer::PictureRenderer() : impl_(std::make_unique<Impl>()) {}
PictureRenderer::~PictureRenderer() = default;

void PictureRenderer::configure(const TerminalCapabilities& capabilities) {
    impl_->terminal = capabilities;
    impl_->laidOutFor = nullptr;
    impl_->loggedDisplay = nullptr;
    impl_->palette.valid = false;
}

void PictureRenderer::render(const DisplayState& display, std::string& out, bool whole) {
    Impl& r = *impl_;
    if (!display.mode->graphics) return;
    if (r.laidOutFor != display.mode) r.layOut(display);
    if (whole) r.wholeNext = true;
    // Another palette can change any cell; another colour 0 also the black
    // around the picture, which only a whole redraw paints.
    const TerminalColour black = r.palette.valid ? r.palette.colour[0] : kNoColour;
    const bool newPalette = r.palette.update(display.palette, r.terminal.colours);
    if (newPalette && r.palette.colour[0] != black) r.wholeNext = true;
    const bool everything = newPalette || r.wholeNext;
    const std::size_t start = out.size();
    if (r.terminal.synchronizedOutput) out += kBeginSynchronized;
    const std::size_t body = out.size();
    if (r.wholeNext) r.clearScreen(out);
    r.wholeNext = false;
    r.plottedKnown = r.listPlotted(display);
    r.noteLog(display);
    if (!r.layout.empty()) {
        switch (r.layout.surface) {
            case Surface::cells: r.renderCells(display, everything, out); break;
            case Surface::sixel: r.renderSixel(display, everything, out); break;
            case Surface::kitty: r.renderKitty(display, everything, out); break;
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
    out += kCancel;
    if (impl_->kittyShown) {
        out += kKittyStart;
        out += "a=d,d=I,i=";
        appendDecimal(out, kKittyImageId);
        out += ",q=2";
        out += kStringTerminator;
    }
    out += kResetColours;
}

}  // namespace starfield
