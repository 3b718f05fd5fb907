/*
 * Scales palette indices by first working out which target columns and rows each source pixel
 * covers, then painting the lit pixels over a grid filled with the darkest colour. prepare must
 * run before run and again whenever a size changes, because run relies on its tables for every
 * index.
 */
#include "console/display/terminal/resampling.h"

#include <algorithm>
#include <cstring>

namespace {

// Products are taken in long long so that large sizes do not overflow. Shrinking 640 to 320 sends
// source 5 to 5 * 320 / 640 = 2, and source 4 lands there too.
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
            // Rounding both edges up leaves neither gap nor overlap: from 2 to 5, source 0 covers
            // 0 to 2 and source 1 covers 3 to 4.
            last[static_cast<std::size_t>(s)] = static_cast<int>((hi + source - 1) / source) - 1;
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
}

void Resampling::run(const std::uint8_t* source, const PaletteMap& palette,
                     std::vector<std::uint8_t>& grid) const {
    // The index with the lowest brightness key, the first one if several tie.
    const auto darkest = static_cast<std::uint8_t>(
        std::min_element(palette.key.begin(), palette.key.end()) - palette.key.begin());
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
                // Copied because row + x need not be aligned for a 64-bit read; all eight bytes of
                // darkWord are equal, so byte order does not matter.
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
                        // Only a brighter pixel replaces what is there; on equal keys the earlier
                        // one stays.
                        if (palette.key[out[c]] < k) out[c] = p;
                    }
                }
            }
            ++x;
        }
    }
}
