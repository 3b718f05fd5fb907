#pragma once
// Groups the changed blocks of an image into few rectangles to send: a
// rectangle bridges unchanged blocks when painting them again is cheaper
// than the overhead of another image.
#include <vector>

#include "display/terminal/render/changed_blocks.h"

namespace starfield {

// A rectangle of blocks, bounds included.
struct BlockRectangle {
    int left, top, right, bottom;
};

// `cost` is the estimated bytes of painting each block again (row by row,
// as changed.marked); `overhead` those of starting another image.
std::vector<BlockRectangle> changedRegions(const ChangedBlocks& changed,
                                           const std::vector<int>& cost, int overhead);

}  // namespace starfield
