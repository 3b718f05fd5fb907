#pragma once
// Resamples the indexed screen to another grid so that no lit pixel
// vanishes: a target pixel that covers several source pixels takes the
// brightest of them, and when the grid is finer every source pixel covers
// the same number of target pixels (the scale rounded), so that a moving
// star keeps its size; a single target pixel left between two of them takes
// the dimmer.
#include <cstdint>
#include <vector>

#include "display/terminal/render/terminal_colours.h"

namespace starfield {

// Division by a fixed divisor as a multiply and a shift, exact for every
// n < 2^32 / divisor.
struct FixedDivisor {
    std::uint64_t multiplier = std::uint64_t{1} << 32;

    FixedDivisor() = default;
    explicit FixedDivisor(std::uint32_t divisor)
        : multiplier(((std::uint64_t{1} << 32) + divisor - 1) / divisor) {}
    std::uint32_t divide(std::uint32_t n) const {
        return static_cast<std::uint32_t>((n * multiplier) >> 32);
    }
};

struct Resampling {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int gridWidth = 0;
    int gridHeight = 0;
    // The target columns [first, last] that each source column reaches (the
    // gaps beside it included), and likewise rows.
    std::vector<int> firstColumn, lastColumn, firstRow, lastRow;
    // The target columns and rows between two spans, made from both.
    std::vector<std::uint8_t> gapColumn, gapRow;
    // The first gap column at or after each column (gridWidth: none), and likewise rows.
    std::vector<int> nextGapColumn, nextGapRow;
    // The other way: the source columns [first, last] of each target column,
    // and likewise rows.
    std::vector<int> firstSourceColumn, lastSourceColumn, firstSourceRow, lastSourceRow;

    void prepare(int sourceWidth, int sourceHeight, int gridWidth, int gridHeight);

    // The grid pixel of source pixel (x, y) of a grid no finer than the
    // source, as firstColumn and firstRow give it, without reading them.
    int shrunkColumn(int x) const {
        return static_cast<int>(bySourceWidth.divide(static_cast<std::uint32_t>(x * gridWidth)));
    }
    int shrunkRow(int y) const {
        return static_cast<int>(bySourceHeight.divide(static_cast<std::uint32_t>(y * gridHeight)));
    }

    // Makes grid pixel (gx, gy), which is not a gap, again from its source
    // pixels: the brightest of them; true when it changed.
    bool remake(const std::uint8_t* source, const PaletteMap& palette, std::uint8_t* grid, int gx,
                int gy) const {
        const std::uint8_t darkest = palette.darkest;
        std::uint8_t best = darkest;
        std::uint16_t bestKey = palette.key[darkest];
        const int x0 = firstSourceColumn[static_cast<std::size_t>(gx)];
        const int y0 = firstSourceRow[static_cast<std::size_t>(gy)];
        const auto width =
            static_cast<std::size_t>(lastSourceColumn[static_cast<std::size_t>(gx)] - x0 + 1);
        const std::uint8_t* row = source + static_cast<std::size_t>(y0) * sourceWidth + x0;
        for (int y = y0; y <= lastSourceRow[static_cast<std::size_t>(gy)];
             ++y, row += sourceWidth) {
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t p = row[x];
                if (p != darkest && palette.key[p] > bestKey) {
                    best = p;
                    bestKey = palette.key[p];
                }
            }
        }
        std::uint8_t& out = grid[static_cast<std::size_t>(gy) * gridWidth + gx];
        if (out == best) return false;
        out = best;
        return true;
    }

    // grid gets gridWidth x gridHeight palette indices.
    void run(const std::uint8_t* source, const PaletteMap& palette,
             std::vector<std::uint8_t>& grid) const;

    // Works out the target rectangle [left, right] x [top, bottom] of a grid
    // that run made again from its source pixels; true when any changed.
    // The gaps that changed are added to changedGaps, y * gridWidth + x.
    bool refresh(const std::uint8_t* source, const PaletteMap& palette,
                 std::vector<std::uint8_t>& grid, int left, int top, int right, int bottom,
                 std::vector<int>* changedGaps = nullptr) const;

private:
    FixedDivisor bySourceWidth, bySourceHeight;

    // Makes the gaps in the rectangle from their neighbours; true when any changed.
    bool fillGaps(const PaletteMap& palette, std::vector<std::uint8_t>& grid, int left, int top,
                  int right, int bottom, std::vector<int>* changedGaps = nullptr) const;
};

}  // namespace starfield
