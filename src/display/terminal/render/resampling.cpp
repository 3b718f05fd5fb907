#include "display/terminal/render/resampling.h"

#include <algorithm>
#include <cstring>

namespace starfield {

namespace {

// Each source cell's span of target cells. Shrinking, every source cell
// goes into the one target cell that holds its left edge. Enlarging, every
// source cell takes the same number of target cells, the scale rounded, the
// spans spread evenly from the first target cell to the last: a star keeps
// its size wherever it moves, where nearest neighbour at a scale such as 1.3
// makes it 1 or 2 wide by turns. The single target cells that this leaves
// between two spans are gaps, made from both neighbours; a span also
// reaches the gaps beside it.
void spans(int source, int grid, std::vector<int>& first, std::vector<int>& last,
           std::vector<std::uint8_t>& gap) {
    first.resize(static_cast<std::size_t>(source));
    last.resize(static_cast<std::size_t>(source));
    gap.assign(static_cast<std::size_t>(grid), 0);
    if (grid <= source) {
        for (int s = 0; s < source; ++s) {
            first[static_cast<std::size_t>(s)] = last[static_cast<std::size_t>(s)] =
                static_cast<int>(static_cast<long long>(s) * grid / source);
        }
        return;
    }
    const int width = std::max(1, static_cast<int>((2LL * grid + source) / (2LL * source)));
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(grid), 0);
    for (int s = 0; s < source; ++s) {
        // Spread evenly from the first target cell to the last.
        const int lo =
            source == 1
                ? 0
                : static_cast<int>(static_cast<long long>(s) * (grid - width) / (source - 1));
        const int hi = std::min(grid - 1, lo + width - 1);
        first[static_cast<std::size_t>(s)] = lo;
        last[static_cast<std::size_t>(s)] = hi;
        std::fill(covered.begin() + lo, covered.begin() + hi + 1, 1);
    }
    for (int g = 0; g < grid; ++g)
        gap[static_cast<std::size_t>(g)] = !covered[static_cast<std::size_t>(g)];
    for (int s = 0; s < source; ++s) {
        int& lo = first[static_cast<std::size_t>(s)];
        int& hi = last[static_cast<std::size_t>(s)];
        if (lo > 0 && gap[static_cast<std::size_t>(lo - 1)]) --lo;
        if (hi + 1 < grid && gap[static_cast<std::size_t>(hi + 1)]) ++hi;
    }
}

// The source cells that reach each target cell: a contiguous run, as the
// spans go in order. A gap is reached by the two cells beside it.
void inverse(int grid, const std::vector<int>& first, const std::vector<int>& last,
             std::vector<int>& sourceFirst, std::vector<int>& sourceLast) {
    sourceFirst.assign(static_cast<std::size_t>(grid), -1);
    sourceLast.assign(static_cast<std::size_t>(grid), -1);
    for (std::size_t s = 0; s < first.size(); ++s) {
        for (int g = first[s]; g <= last[s]; ++g) {
            if (sourceFirst[static_cast<std::size_t>(g)] < 0) {
                sourceFirst[static_cast<std::size_t>(g)] = static_cast<int>(s);
            }
            sourceLast[static_cast<std::size_t>(g)] = static_cast<int>(s);
        }
    }
}

// For each place, the first gap at or after it; past the end, the size.
void findNextGaps(const std::vector<std::uint8_t>& gap, std::vector<int>& next) {
    next.resize(gap.size() + 1);
    int after = static_cast<int>(gap.size());
    next[gap.size()] = after;
    for (std::size_t g = gap.size(); g-- > 0;) {
        if (gap[g]) after = static_cast<int>(g);
        next[g] = after;
    }
}

std::uint8_t dimmer(const PaletteMap& palette, std::uint8_t a, std::uint8_t b) {
    return palette.key[a] < palette.key[b] ? a : b;
}

}  // namespace

void Resampling::prepare(int sw, int sh, int gw, int gh) {
    sourceWidth = sw;
    sourceHeight = sh;
    gridWidth = gw;
    gridHeight = gh;
    bySourceWidth = FixedDivisor(static_cast<std::uint32_t>(sw));
    bySourceHeight = FixedDivisor(static_cast<std::uint32_t>(sh));
    spans(sw, gw, firstColumn, lastColumn, gapColumn);
    spans(sh, gh, firstRow, lastRow, gapRow);
    findNextGaps(gapColumn, nextGapColumn);
    findNextGaps(gapRow, nextGapRow);
    inverse(gw, firstColumn, lastColumn, firstSourceColumn, lastSourceColumn);
    inverse(gh, firstRow, lastRow, firstSourceRow, lastSourceRow);
}

void Resampling::run(const std::uint8_t* source, const PaletteMap& palette,
                     std::vector<std::uint8_t>& grid) const {
    const std::uint8_t darkest = palette.darkest;
    grid.assign(static_cast<std::size_t>(gridWidth) * gridHeight, darkest);
    std::uint64_t darkWord;
    std::memset(&darkWord, darkest, sizeof darkWord);
    for (int y = 0; y < sourceHeight; ++y) {
        const std::uint8_t* row = source + static_cast<std::size_t>(y) * sourceWidth;
        const int r0 = firstRow[static_cast<std::size_t>(y)];
        const int r1 = lastRow[static_cast<std::size_t>(y)];
        int x = 0;
        while (x < sourceWidth) {
            // The screen is mostly dark: skip it eight pixels at a time.
            if (x + 8 <= sourceWidth) {
                std::uint64_t word;
                std::memcpy(&word, row + x, sizeof word);
                if (word == darkWord) {
                    x += 8;
                    continue;
                }
            }
            const std::uint8_t p = row[x];
            if (p != darkest) {
                const std::uint16_t k = palette.key[p];
                const int c0 = firstColumn[static_cast<std::size_t>(x)];
                const int c1 = lastColumn[static_cast<std::size_t>(x)];
                for (int r = r0; r <= r1; ++r) {
                    std::uint8_t* out = grid.data() + static_cast<std::size_t>(r) * gridWidth;
                    for (int c = c0; c <= c1; ++c) {
                        if (palette.key[out[c]] < k) out[c] = p;
                    }
                }
            }
            ++x;
        }
    }
    fillGaps(palette, grid, 0, 0, gridWidth - 1, gridHeight - 1);
}

bool Resampling::fillGaps(const PaletteMap& palette, std::vector<std::uint8_t>& grid, int left,
                          int top, int right, int bottom, std::vector<int>* changedGaps) const {
    // A gap shows a pixel only where both neighbours do, in the dimmer colour:
    // it joins a glyph's strokes but never widens a star. Columns first, on
    // the rows that are no gap; then the gap rows whole.
    bool changed = false;
    auto set = [&](std::uint8_t& cell, std::uint8_t value) {
        if (cell == value) return;
        changed = true;
        cell = value;
        if (changedGaps) changedGaps->push_back(static_cast<int>(&cell - grid.data()));
    };
    const auto* nextColumn = nextGapColumn.data();
    if (nextColumn[left] <= right) {
        for (int gy = top; gy <= bottom; ++gy) {
            if (gapRow[static_cast<std::size_t>(gy)]) continue;
            std::uint8_t* out = grid.data() + static_cast<std::size_t>(gy) * gridWidth;
            for (int gx = nextColumn[left]; gx <= right; gx = nextColumn[gx + 1]) {
                set(out[gx], gx + 1 < gridWidth ? dimmer(palette, out[gx - 1], out[gx + 1])
                                                : palette.darkest);
            }
        }
    }
    for (int gy = nextGapRow[static_cast<std::size_t>(top)]; gy <= bottom;
         gy = nextGapRow[static_cast<std::size_t>(gy) + 1]) {
        std::uint8_t* out = grid.data() + static_cast<std::size_t>(gy) * gridWidth;
        const std::uint8_t* above = out - gridWidth;
        const std::uint8_t* below = out + gridWidth;
        for (int gx = left; gx <= right; ++gx) {
            set(out[gx],
                gy + 1 < gridHeight ? dimmer(palette, above[gx], below[gx]) : palette.darkest);
        }
    }
    return changed;
}

bool Resampling::refresh(const std::uint8_t* source, const PaletteMap& palette,
                         std::vector<std::uint8_t>& grid, int left, int top, int right, int bottom,
                         std::vector<int>* changedGaps) const {
    bool changed = false;
    for (int gy = top; gy <= bottom; ++gy) {
        if (gapRow[static_cast<std::size_t>(gy)]) continue;
        for (int gx = left; gx <= right; ++gx) {
            if (gapColumn[static_cast<std::size_t>(gx)]) continue;
            changed |= remake(source, palette, grid.data(), gx, gy);
        }
    }
    return fillGaps(palette, grid, left, top, right, bottom, changedGaps) || changed;
}

}  // namespace starfield
