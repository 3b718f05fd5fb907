#pragma once
// Resamples the indexed screen to another grid so that no lit pixel
// vanishes: a target pixel that covers several source pixels takes the
// brightest of them, and when the grid is finer every source pixel covers
// the target pixels nearest to it.
#include <cstdint>
#include <vector>

#include "console/display/terminal/terminal_colours.h"

struct Resampling {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int gridWidth = 0;
    int gridHeight = 0;
    // The target columns [first, last] of each source column, and likewise rows.
    std::vector<int> firstColumn, lastColumn, firstRow, lastRow;

    void prepare(int sourceWidth, int sourceHeight, int gridWidth, int gridHeight);

    // grid gets gridWidth x gridHeight palette indices.
    void run(const std::uint8_t* source, const PaletteMap& palette,
             std::vector<std::uint8_t>& grid) const;
};
