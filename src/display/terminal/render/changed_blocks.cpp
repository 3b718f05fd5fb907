/*
 * Compares each new source picture with a kept copy of the last one and marks the grid blocks that
 * the differing pixels reach. prepare comes first: it sizes the marks, works out which blocks each
 * source column and row covers, and empties the kept copy, so that the next comparison marks
 * everything. The comparisons update the copy as they go and only add marks, which stay until
 * clear. The first and last marked column of a row bound what nextMarked scans and clear wipes.
 */
#include "display/terminal/render/changed_blocks.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace starfield {

namespace {

// The bits of the byte at `offset` of a word read from memory.
std::uint64_t byteMask(std::size_t offset) {
    // Byte 0 in memory is the lowest of a little-endian word and the highest of a big-endian one:
    // offset 2 shifts by 16 or by 40 bits.
    const std::size_t shift = std::endian::native == std::endian::little ? offset : 7 - offset;
    return std::uint64_t{0xFF} << (8 * shift);
}

// The offset of the first differing byte of a word of differing bits.
std::size_t firstDifferingByte(std::uint64_t difference) {
    // The word must not be 0, which would give 8, an offset past its end. On a little-endian
    // machine 0x30000 has 16 trailing zeros: byte 2.
    return static_cast<std::size_t>(std::endian::native == std::endian::little
                                        ? std::countr_zero(difference) / 8
                                        : std::countl_zero(difference) / 8);
}

}  // namespace

void ChangedBlocks::prepare(const Resampling& r, int bw, int bh) {
    blockWidth = bw;
    blockHeight = bh;
    byBlockWidth_ = FixedDivisor(static_cast<std::uint32_t>(bw));
    byBlockHeight_ = FixedDivisor(static_cast<std::uint32_t>(bh));
    // Rounded up, so that a partial block at the edge counts: 321 grid pixels in blocks of 2 make
    // 161 columns.
    columns = (r.gridWidth + bw - 1) / bw;
    rows = (r.gridHeight + bh - 1) / bh;
    sourceWidth_ = r.sourceWidth;
    sourceHeight_ = r.sourceHeight;
    columnFirst_.resize(r.firstColumn.size());
    columnLast_.resize(r.firstColumn.size());
    // A source pixel's own target pixels, without the gaps beside them: a
    // gap that changes is marked where the resampling finds it changed.
    auto own = [](const std::vector<std::uint8_t>& gap, int first, int last, bool fromFirst) {
        return fromFirst ? first + (first < last && gap[static_cast<std::size_t>(first)])
                         : last - (first < last && gap[static_cast<std::size_t>(last)]);
    };
    for (std::size_t x = 0; x < r.firstColumn.size(); ++x) {
        columnFirst_[x] = own(r.gapColumn, r.firstColumn[x], r.lastColumn[x], true) / bw;
        columnLast_[x] = own(r.gapColumn, r.firstColumn[x], r.lastColumn[x], false) / bw;
    }
    rowFirst_.resize(r.firstRow.size());
    rowLast_.resize(r.firstRow.size());
    for (std::size_t y = 0; y < r.firstRow.size(); ++y) {
        rowFirst_[y] = own(r.gapRow, r.firstRow[y], r.lastRow[y], true) / bh;
        rowLast_[y] = own(r.gapRow, r.firstRow[y], r.lastRow[y], false) / bh;
    }
    marked.assign(static_cast<std::size_t>(columns) * rows, 0);
    first.assign(static_cast<std::size_t>(rows), 0);
    last.assign(static_cast<std::size_t>(rows), -1);
    // The kept picture may have another size, so it can't be compared under the new tables.
    last_.clear();
    markAll();
}

int ChangedBlocks::nextMarked(int row, int column) const {
    const int end = last[static_cast<std::size_t>(row)];
    const std::uint8_t* line = marked.data() + static_cast<std::size_t>(row) * columns;
    // Few blocks change: eight at a time where none did.
    for (; column + 8 <= end + 1; column += 8) {
        std::uint64_t word;
        // The loop's bound keeps these eight bytes within the marked range: from column 0 with end
        // 9, columns 0 to 7 go as a word, 8 and 9 singly below.
        std::memcpy(&word, line + column, sizeof word);
        if (word != 0) return column + static_cast<int>(firstDifferingByte(word));
    }
    while (column <= end && !line[column]) ++column;
    return column;
}

void ChangedBlocks::mark(int row, int column) {
    marked[static_cast<std::size_t>(row) * columns + column] = 1;
    int& f = first[static_cast<std::size_t>(row)];
    int& l = last[static_cast<std::size_t>(row)];
    // An empty row holds first 0 and last -1, so its first mark has to set both: min alone would
    // leave first at 0.
    if (f > l) {
        f = l = column;
    } else {
        f = std::min(f, column);
        l = std::max(l, column);
    }
}

void ChangedBlocks::markAll() {
    std::fill(marked.begin(), marked.end(), 1);
    std::fill(first.begin(), first.end(), 0);
    std::fill(last.begin(), last.end(), columns - 1);
}

void ChangedBlocks::clear() {
    for (int row = 0; row < rows; ++row) {
        int& f = first[static_cast<std::size_t>(row)];
        int& l = last[static_cast<std::size_t>(row)];
        if (f <= l) {
            std::memset(marked.data() + static_cast<std::size_t>(row) * columns + f, 0,
                        static_cast<std::size_t>(l - f + 1));
        }
        f = 0;
        l = -1;
    }
}

void ChangedBlocks::keepSource(const std::uint8_t* source) {
    last_.assign(source, source + static_cast<std::size_t>(sourceWidth_) * sourceHeight_);
}

bool ChangedBlocks::markSourceChanges(const std::uint8_t* source) {
    changedPixels.clear();
    // False tells this empty list from that of an unchanged picture.
    if (last_.empty()) {
        markAll();
        keepSource(source);
        return false;
    }
    const std::size_t width = static_cast<std::size_t>(sourceWidth_);
    for (int y = 0; y < sourceHeight_; ++y) {
        const std::uint8_t* now = source + static_cast<std::size_t>(y) * width;
        std::uint8_t* before = last_.data() + static_cast<std::size_t>(y) * width;
        // Few pixels change: skip equal runs of 32, then compare eight at a
        // time and find the changed ones in a word by its differing bits.
        for (std::size_t word = 0; word < width; word += 8) {
            if (word % 32 == 0 && word + 32 <= width &&
                std::memcmp(now + word, before + word, 32) == 0) {
                // With the loop's own 8 this moves on by 32: from 64 to 88, then 96.
                word += 24;
                continue;
            }
            std::uint64_t difference = 0;
            if (word + 8 <= width) {
                std::uint64_t a;
                std::uint64_t b;
                std::memcpy(&a, now + word, sizeof a);
                std::memcpy(&b, before + word, sizeof b);
                difference = a ^ b;
                if (difference == 0) continue;
            } else {
                // A whole word would read past the row here. In a row of 322 the word at 320
                // covers two pixels, whose bits go where the XOR would have put them.
                for (std::size_t x = word; x < width; ++x) {
                    if (now[x] != before[x]) difference |= byteMask(x - word);
                }
            }
            std::memcpy(before + word, now + word, std::min<std::size_t>(8, width - word));
            while (difference != 0) {
                const std::size_t byte = firstDifferingByte(difference);
                // Clears the whole byte, since a pixel can differ in several bits and must be
                // listed once.
                difference &= ~byteMask(byte);
                const std::size_t x = word + byte;
                changedPixels.push_back(y * sourceWidth_ + static_cast<int>(x));
                markPixel(x, static_cast<std::size_t>(y));
            }
        }
    }
    return true;
}

// The listed pixels must lie inside the picture. A change left off the list stays out of the kept
// copy too, so a later markSourceChanges still finds it.
bool ChangedBlocks::markListedChanges(const std::uint8_t* source,
                                      const std::vector<PlottedPixel>& pixels) {
    changedPixels.clear();
    if (last_.empty()) {
        markAll();
        keepSource(source);
        return false;
    }
    const auto width = static_cast<std::size_t>(sourceWidth_);
    for (const PlottedPixel p : pixels) {
        const std::size_t at = p.y * width + p.x;
        std::uint8_t& before = last_[at];
        if (source[at] == before) continue;  // unchanged, or listed twice
        before = source[at];
        changedPixels.push_back(static_cast<int>(at));
        markPixel(p.x, p.y);
    }
    return true;
}

// Both ranges include their ends: block row 0 with columns 1 to 2 marks two blocks.
void ChangedBlocks::markPixel(std::size_t x, std::size_t y) {
    for (int row = rowFirst_[y]; row <= rowLast_[y]; ++row) {
        for (int column = columnFirst_[x]; column <= columnLast_[x]; ++column) mark(row, column);
    }
}

}  // namespace starfield
