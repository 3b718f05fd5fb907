#include "display/terminal/render/resampling.h"

#include <algorithm>
#include <cstring>

namespace starfield {

namespace {

void spans(int source, int grid, std::vector<int>& first, std::vector<int>& last) {
    first.resize(static_cast<std::size_t>(source));
    last.resize(static_cast<std::size_t>(source));
    for (int s = 0; s < source; ++s) {
        const long long lo = static_cast<long long>(s) * grid;
        const long long hi = static_cast<long long>(s + 1) * grid;
        if (grid <= source) {
            first[static_cast<std::size_t>(s)] = last[static_cast<std::size_t>(s)] =
                static_cast<int>(lo / source);
        } else {
            // The target cells whose left edges fall inside this source cell.
            first[static_cast<std::size_t>(s)] = static_cast<int>((lo + source - 1) / source);
            last[static_cast<std::size_t>(s)] = static_cast<int>((hi + source - 1) / source) - 1;
        }
    }
}

// The source cells that reach each target cell: a contiguous run, as the
// spans go in order.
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

}  // namespace

void Resampling::prepare(int sw, int sh, int gw, int gh) {
    sourceWidth = sw;
    sourceHeight = sh;
    gridWidth = gw;
    gridHeight = gh;
    spans(sw, gw, firstColumn, lastColumn);
    spans(sh, gh, firstRow, lastRow);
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
}

bool Resampling::refresh(const std::uint8_t* source, const PaletteMap& palette,
                         std::vector<std::uint8_t>& grid, int left, int top, int right,
                         int bottom) const {
    bool changed = false;
    for (int gy = top; gy <= bottom; ++gy) {
        const int y0 = firstSourceRow[static_cast<std::size_t>(gy)];
        const int y1 = lastSourceRow[static_cast<std::size_t>(gy)];
        std::uint8_t* out = grid.data() + static_cast<std::size_t>(gy) * gridWidth;
        for (int gx = left; gx <= right; ++gx) {
            const int x0 = firstSourceColumn[static_cast<std::size_t>(gx)];
            const int x1 = lastSourceColumn[static_cast<std::size_t>(gx)];
            std::uint8_t best = palette.darkest;
            std::uint16_t bestKey = palette.key[best];
            for (int y = y0; y <= y1; ++y) {
                const std::uint8_t* row = source + static_cast<std::size_t>(y) * sourceWidth;
                for (int x = x0; x <= x1; ++x) {
                    if (palette.key[row[x]] > bestKey) {
                        best = row[x];
                        bestKey = palette.key[best];
                    }
                }
            }
            changed |= out[gx] != best;
            out[gx] = best;
        }
    }
    return changed;
}

}  // namespace starfield
