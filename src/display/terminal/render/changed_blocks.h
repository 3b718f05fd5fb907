#pragma once
// Which blocks of the resampled grid need making again: those that a source
// pixel changed since the last picture reaches. A block is a terminal cell
// (its sub-pixels, or its pixels in an image), so a picture where a few
// hundred of the 64000 pixels change rebuilds a few hundred cells.
#include <cstdint>
#include <vector>

#include "display/terminal/render/resampling.h"
#include "machine/display_state.h"

namespace starfield {

struct ChangedBlocks {
    int columns = 0;  // blocks a row
    int rows = 0;
    int blockWidth = 1;  // grid pixels a block
    int blockHeight = 1;
    std::vector<std::uint8_t> marked;  // row by row
    // The marked columns [first, last] of each row; first > last: none.
    std::vector<int> first, last;
    // The source pixels that markSourceChanges found changed, y * width + x.
    std::vector<int> changedPixels;

    // Blocks of blockWidth x blockHeight over the resampling's grid; all marked.
    void prepare(const Resampling& resampling, int blockWidth, int blockHeight);

    void mark(int row, int column);
    void markAll();
    void clear();
    bool isMarked(int row, int column) const {
        return marked[static_cast<std::size_t>(row) * columns + column] != 0;
    }
    // The first marked column of `row` at or after `column`; past the row's
    // last marked column when there is none.
    int nextMarked(int row, int column) const;
    // Calls visit(row, column) for each marked block, row by row.
    template <typename Visit>
    void forEachMarked(Visit&& visit) const {
        for (int row = 0; row < rows; ++row) {
            const int end = last[static_cast<std::size_t>(row)];
            for (int column = nextMarked(row, first[static_cast<std::size_t>(row)]); column <= end;
                 column = nextMarked(row, column + 1)) {
                visit(row, column);
            }
        }
    }

    // Marks the blocks that the pixels where `source` differs from the
    // last picture's reach, lists those pixels, and keeps `source` as the
    // last picture. False when there was no last picture: then everything
    // is marked and no pixel listed.
    bool markSourceChanges(const std::uint8_t* source);
    // The same for a source that can have changed only at `pixels`
    // (repeats allowed): reads nothing else.
    bool markListedChanges(const std::uint8_t* source, const std::vector<PlottedPixel>& pixels);
    // Keeps `source` as the last picture.
    void keepSource(const std::uint8_t* source);
    // Marks the blocks of source pixel (x, y)'s own grid pixels.
    void markPixel(std::size_t x, std::size_t y);
    // Marks the block of grid pixel (gx, gy).
    void markGridPixel(int gx, int gy) {
        mark(static_cast<int>(byBlockHeight_.divide(static_cast<std::uint32_t>(gy))),
             static_cast<int>(byBlockWidth_.divide(static_cast<std::uint32_t>(gx))));
    }

private:
    int sourceWidth_ = 0;
    int sourceHeight_ = 0;
    FixedDivisor byBlockWidth_, byBlockHeight_;
    // The block columns [first, last] that each source column reaches, and likewise rows.
    std::vector<int> columnFirst_, columnLast_, rowFirst_, rowLast_;
    std::vector<std::uint8_t> last_;  // the last picture's source; empty: none
};

}  // namespace starfield
