#include "display/terminal/render/changed_regions.h"

#include <algorithm>
#include <cstddef>

namespace starfield {

namespace {

// Sums of the block costs over rectangles, from a table of prefix sums.
struct CostSums {
    int columns = 0;
    std::vector<long> sums;  // (rows + 1) x (columns + 1)

    CostSums(const std::vector<int>& cost, int columns_, int rows) : columns(columns_) {
        sums.assign(static_cast<std::size_t>(rows + 1) * (columns + 1), 0);
        for (int r = 0; r < rows; ++r) {
            long line = 0;
            for (int c = 0; c < columns; ++c) {
                line += cost[static_cast<std::size_t>(r) * columns + c];
                at(r + 1, c + 1) = at(r, c + 1) + line;
            }
        }
    }
    long& at(int r, int c) { return sums[static_cast<std::size_t>(r) * (columns + 1) + c]; }
    long of(const BlockRectangle& b) {
        return at(b.bottom + 1, b.right + 1) - at(b.top, b.right + 1) - at(b.bottom + 1, b.left) +
               at(b.top, b.left);
    }
};

}  // namespace

std::vector<BlockRectangle> changedRegions(const ChangedBlocks& changed,
                                           const std::vector<int>& cost, int overhead) {
    CostSums sums(cost, changed.columns, changed.rows);
    std::vector<BlockRectangle> done;
    std::vector<BlockRectangle> open;  // those that reach the row above
    std::vector<BlockRectangle> spans;
    std::vector<BlockRectangle> next;
    for (int row = 0; row < changed.rows; ++row) {
        // The spans of this row: runs of changed blocks, bridged over cheap gaps.
        spans.clear();
        const int end = changed.last[static_cast<std::size_t>(row)];
        for (int column = changed.first[static_cast<std::size_t>(row)]; column <= end; ++column) {
            if (!changed.isMarked(row, column)) continue;
            if (!spans.empty()) {
                BlockRectangle gap{spans.back().right + 1, row, column - 1, row};
                if (gap.right < gap.left || sums.of(gap) < overhead) {
                    spans.back().right = column;
                    continue;
                }
            }
            spans.push_back({column, row, column, row});
        }
        // Each span joins a rectangle from the row above when the blocks that
        // the union adds cost less than another image.
        next.clear();
        for (const BlockRectangle& span : spans) {
            bool joined = false;
            for (BlockRectangle& above : open) {
                if (above.bottom != row - 1) continue;
                const BlockRectangle u{std::min(above.left, span.left), above.top,
                                       std::max(above.right, span.right), row};
                if (sums.of(u) - sums.of(above) - sums.of(span) < overhead) {
                    above = u;
                    next.push_back(u);
                    above.bottom = -2;  // taken
                    joined = true;
                    break;
                }
            }
            if (!joined) next.push_back(span);
        }
        for (const BlockRectangle& above : open) {
            if (above.bottom != -2) done.push_back(above);
        }
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

}  // namespace starfield
