/*
 * Reduces each cell's block of palette-indexed sub-pixels to two colours and a lit pattern, picks
 * the glyph for that pattern, and writes escape bytes for the cells that differ from what the
 * terminal shows. buildCells makes the cells of the whole grid and lays the text on top;
 * emitCellChanges compares them with a TerminalScreen and updates it while writing, so the same
 * screen has to be carried from one picture to the next. The byte-counting helpers mirror the
 * writing ones and must choose alike, since the cheaper way is picked by count. The char* helpers
 * return the new end and rely on the caller for room, which the kMost constants measure.
 */
#include "display/terminal/render/cell_picture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

// Indexed by the pattern itself: bit 0 is upper left, bit 1 upper right, bit 2 lower left, bit 3
// lower right. Pattern 5, the two left sub-pixels, gives 0x258C, the left half.
constexpr std::array<std::uint32_t, 16> kQuadrants{0x20,   0x2598, 0x259D, 0x2580, 0x2596, 0x258C,
                                                   0x259E, 0x259B, 0x2597, 0x259A, 0x2590, 0x259C,
                                                   0x2584, 0x2599, 0x259F, 0x2588};

// The braille dots of each pattern of sub-pixels (bit y * 2 + x).
constexpr std::array<std::uint8_t, 256> kBrailleDots = [] {
    // Unicode numbers the braille dots down the columns first and adds the bottom row last, so the
    // bits do not follow the row-by-row order of the pattern. Pattern 6, sub-pixels 1 and 2,
    // becomes 0x08 | 0x02 = 0x0A.
    constexpr std::array<std::uint8_t, 8> dotOfSubPixel{0x01, 0x08, 0x02, 0x10,
                                                        0x04, 0x20, 0x40, 0x80};
    std::array<std::uint8_t, 256> dots{};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (pattern & (1u << bit)) dots[pattern] |= dotOfSubPixel[bit];
        }
    }
    return dots;
}();

// The Unicode sextants leave out the blank, both halves and the full block, which have code points
// elsewhere, so each left-out pattern below this one takes 1 off the offset. Pattern 1 gives
// 0x1FB00, 22 gives 0x1FB14 and 43 gives 0x1FB28. Pattern 0 must not be passed: it would land just
// before the range.
std::uint32_t sextantGlyph(unsigned pattern) {
    if (pattern == 21) return 0x258C;  // left half
    if (pattern == 42) return 0x2590;  // right half
    if (pattern == 63) return 0x2588;
    return 0x1FB00 + pattern - 1 - (pattern > 21 ? 1 : 0) - (pattern > 42 ? 1 : 0);
}

// Has to agree with the ranges in writeUtf8, as emitCellChanges weighs these lengths against a
// cursor move.
int utf8Length(std::uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

char* writeBytes(char* at, std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
}

// With omitOne a parameter of 1 is left out, since the terminal takes a missing count or column as
// 1.
char* writeSequence(char* at, int n, char final, bool omitOne) {
    at = writeBytes(at, kControlSequence);
    if (!(omitOne && n == 1)) at = writeDecimal(at, n);
    *at++ = final;
    return at;
}

// Bytes of the relative horizontal step within a row, and of the absolute
// one (CHA); a step to the first column is a carriage return.
int relativeColumnBytes(int from, int to) {
    // The 3 is the two-byte introducer and the final letter. One column costs 3 bytes, ten columns
    // 5.
    return 3 + (std::abs(to - from) == 1 ? 0 : decimalLength(std::abs(to - from)));
}
// Columns are 0-based here and 1-based in the sequence, hence to + 1 when counting digits.
int absoluteColumnBytes(int to) { return 3 + (to == 0 ? 0 : decimalLength(to + 1)); }

// From column 100 to 5, the relative step of 95 takes 5 bytes and the absolute column 6 takes 4,
// so the result is 4.
int columnMoveBytes(int from, int to) {
    if (from == to) return 0;
    if (to == 0) return 1;
    return std::min(relativeColumnBytes(from, to), absoluteColumnBytes(to));
}

char* writeColumnMove(char* at, int from, int to) {
    if (from == to) return at;
    if (to == 0) {
        *at++ = '\r';
        return at;
    }
    // The same comparison as the std::min in columnMoveBytes; on a tie the relative step is taken,
    // at equal length.
    if (relativeColumnBytes(from, to) <= absoluteColumnBytes(to)) {
        return writeSequence(at, std::abs(to - from), to > from ? 'C' : 'D', true);
    }
    return writeSequence(at, to + 1, 'G', true);
}

// One row up or down is a reverse index or an index (never past the last row).
int rowMoveBytes(int from, int to) {
    if (from == to) return 0;
    // An index or reverse index is two bytes and, like the longer row moves, keeps the column.
    // That is why row and column costs can simply be added.
    if (std::abs(to - from) == 1) return 2;
    return 3 + decimalLength(std::abs(to - from));
}

char* writeRowMove(char* at, int from, int to) {
    if (from == to) return at;
    if (to == from + 1) return writeBytes(at, kIndex);
    if (to == from - 1) return writeBytes(at, kReverseIndex);
    return writeSequence(at, std::abs(to - from), to > from ? 'B' : 'A', true);
}

// Counts what writeCursorMove sends for an absolute move: a first column is left out, and for the
// top left corner the row as well. Row 4, column 9 is sent as 5;10 and takes 3 + 1 + 1 + 2 = 7
// bytes.
int absoluteMoveBytes(int toRow, int toColumn) {
    if (toRow == 0 && toColumn == 0) return 3;
    return 3 + decimalLength(toRow + 1) + (toColumn != 0 ? 1 + decimalLength(toColumn + 1) : 0);
}

bool relativeIsShorter(int fromRow, int fromColumn, int toRow, int toColumn) {
    // An unknown cursor (fromRow -1) rules out relative steps. A cursor already in place costs 0
    // relative bytes, less than the 3 of the shortest absolute move, so nothing is written for it.
    return fromRow >= 0 && rowMoveBytes(fromRow, toRow) + columnMoveBytes(fromColumn, toColumn) <
                               absoluteMoveBytes(toRow, toColumn);
}

}  // namespace

char* writeCursorMove(char* at, int fromRow, int fromColumn, int toRow, int toColumn) {
    if (relativeIsShorter(fromRow, fromColumn, toRow, toColumn)) {
        return writeColumnMove(writeRowMove(at, fromRow, toRow), fromColumn, toColumn);
    }
    at = writeBytes(at, kControlSequence);
    if (toRow != 0 || toColumn != 0) {
        at = writeDecimal(at, toRow + 1);
        if (toColumn != 0) {
            *at++ = ';';
            at = writeDecimal(at, toColumn + 1);
        }
    }
    *at++ = 'H';
    return at;
}

void appendCursorMove(std::string& out, int fromRow, int fromColumn, int toRow, int toColumn) {
    // The worst relative move is two full sequences, one for the row and one for the column, which
    // is what kMostMoveBytes allows for; an absolute move shares one introducer and needs less.
    char move[kMostMoveBytes];
    out.append(move, writeCursorMove(move, fromRow, fromColumn, toRow, toColumn));
}

int cursorMoveBytes(int fromRow, int fromColumn, int toRow, int toColumn) {
    // Must branch exactly as writeCursorMove does, or the count would not match the bytes sent.
    if (relativeIsShorter(fromRow, fromColumn, toRow, toColumn)) {
        return rowMoveBytes(fromRow, toRow) + columnMoveBytes(fromColumn, toColumn);
    }
    return absoluteMoveBytes(toRow, toColumn);
}

namespace {

int moveLength(const TerminalScreen& s, int toRow, int toColumn) {
    return cursorMoveBytes(s.cursorRow, s.cursorColumn, toRow, toColumn);
}

// A blank has no foreground to show, so only its background has to match; whatever foreground is
// set may stay.
bool fitsColours(const TerminalCell& cell, const TerminalScreen& s) {
    return cell.background == s.background &&
           (cell.foreground == kNoColour || cell.foreground == s.foreground);
}

char* writeColours(char* at, const TerminalCell& cell, ColourDepth depth, TerminalScreen& s) {
    // A blank leaves the current foreground alone, so a later glyph in that colour need not send
    // it again.
    const bool foreground = cell.foreground != kNoColour && cell.foreground != s.foreground;
    const bool background = cell.background != s.background;
    if (!foreground && !background) return at;
    if (depth == ColourDepth::none) {
        // Everything in the terminal's own colours: nothing to send.
        if (foreground) s.foreground = cell.foreground;
        // The colours are still recorded although no bytes go out, so that fitsColours keeps
        // matching for the cells that follow.
        s.background = cell.background;
        return at;
    }
    at = writeBytes(at, kControlSequence);
    if (foreground) {
        at = writeColourParameters(at, cell.foreground, depth, false);
        s.foreground = cell.foreground;
        // Both colours share one sequence, and the separator is needed only when a background
        // follows the foreground.
        if (background) *at++ = ';';
    }
    if (background) {
        at = writeColourParameters(at, cell.background, depth, true);
        s.background = cell.background;
    }
    *at++ = 'm';
    return at;
}

// A cell's bytes at most: a gap written again, a cursor move, both colours
// and the glyph.
constexpr std::ptrdiff_t kMostCellBytes =
    3 * kMostUtf8Bytes + kMostMoveBytes + 4 + 2 * kMostColourBytes + kMostUtf8Bytes;

}  // namespace

// The lead byte holds the length mark and the top bits, each further byte six bits. 0x2580 becomes
// E2 96 80.
char* writeUtf8(char* at, std::uint32_t c) {
    if (c < 0x80) {
        *at++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *at++ = static_cast<char>(0xC0 | c >> 6);
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *at++ = static_cast<char>(0xE0 | c >> 12);
        *at++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *at++ = static_cast<char>(0xF0 | c >> 18);
        *at++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *at++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *at++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return at;
}

void appendUtf8(std::string& out, std::uint32_t c) {
    char bytes[kMostUtf8Bytes];
    out.append(bytes, writeUtf8(bytes, c));
}

std::uint32_t cellGlyph(CellMode mode, unsigned pattern) {
    switch (mode) {
        // A blocks cell shows its colour through the background, so the glyph is a space.
        case CellMode::blocks: return 0x20;
        // Bit 0 is the upper dot and bit 1 the lower; buildCellOf also passes the full pattern
        // here, which gives the colon.
        case CellMode::dots: return pattern == 1 ? '\'' : pattern == 2 ? '.' : ':';
        case CellMode::halfBlocks: return pattern == 1 ? 0x2580 : 0x2584;
        case CellMode::quadrants: return kQuadrants[pattern & 15];
        // A third has one bit per row, while a sextant has two. Pattern 5, the top and bottom
        // rows, widens to 3 | 48 = 51 and gives 0x1FB30.
        case CellMode::thirds:
            // Both columns of a sextant's lit rows.
            return sextantGlyph((pattern & 1 ? 3 : 0) | (pattern & 2 ? 12 : 0) |
                                (pattern & 4 ? 48 : 0));
        case CellMode::upperSextants: return sextantGlyph(pattern & 15);
        // Shifting by two bits moves the four sub-pixels down one sextant row, leaving the top row
        // dark: 15 becomes 60.
        case CellMode::lowerSextants: return sextantGlyph((pattern & 15) << 2);
        case CellMode::sextants: return sextantGlyph(pattern & 63);
        case CellMode::braille: return 0x2800 + kBrailleDots[pattern & 255];
        case CellMode::automatic: break;
    }
    return 0x20;
}

namespace {

// A cell of its layout's sub-pixels; the usual sizes come as constants
// (0: the layout's), so that the loops unroll.
template <int kWidth, int kHeight>
TerminalCell buildCellOf(const std::vector<std::uint8_t>& grid, const PictureLayout& layout,
                         const PaletteMap& palette, int row, int column) {
    const int sw = kWidth > 0 ? kWidth : layout.subWidth;
    const int sh = kHeight > 0 ? kHeight : layout.subHeight;
    const int gridWidth = layout.gridWidth();
    // One bit for each sub-pixel, 255 for a 2 by 4 cell. The shift needs fewer than 32 sub-pixels
    // in a cell.
    const unsigned full = (1u << (sw * sh)) - 1;
    // The cell's upper left sub-pixel; the loops step by gridWidth from here to reach the same
    // columns in the next grid row.
    const std::uint8_t* const top =
        grid.data() + static_cast<std::size_t>(row * sh) * gridWidth + column * sw;
    std::uint8_t darkest = top[0];
    std::uint8_t brightest = top[0];
    std::uint16_t darkestKey = palette.key[darkest];
    std::uint16_t brightestKey = darkestKey;
    const std::uint8_t* line = top;
    for (int y = 0; y < sh; ++y, line += gridWidth) {
        for (int x = 0; x < sw; ++x) {
            const std::uint8_t p = line[x];
            const std::uint16_t key = palette.key[p];
            // The else below is enough because darkestKey never exceeds brightestKey, so a key
            // cannot pass both limits. Among equal keys the first sub-pixel found is kept.
            if (key < darkestKey) {
                darkest = p;
                darkestKey = key;
            } else if (key > brightestKey) {
                brightest = p;
                brightestKey = key;
            }
        }
    }
    // The darkest colour is the background; everything brighter is lit
    // and shows in the brightest colour of the cell.
    const TerminalColour back = palette.colour[darkest];
    const TerminalColour front = palette.colour[brightest];
    unsigned pattern = 0;
    unsigned bit = 1;  // of sub-pixel y * sw + x
    line = top;
    for (int y = 0; y < sh; ++y, line += gridWidth) {
        for (int x = 0; x < sw; ++x, bit <<= 1) {
            // Terminal colours are compared, not palette indices: two indices that map to the same
            // terminal colour would look alike, so neither counts as lit against the other.
            if (palette.colour[line[x]] != back) pattern |= bit;
        }
    }
    if (palette.monochrome) {
        // No colours: a lit cell is a glyph in the terminal's own foreground.
        const std::uint32_t whole = layout.cellMode == CellMode::blocks    ? '#'
                                    : layout.cellMode == CellMode::dots    ? ':'
                                    : layout.cellMode == CellMode::braille ? 0x28FF
                                                                           : 0x2588;
        // Here colour 0 means dark. If even the darkest sub-pixel is not 0, the whole cell is lit.
        if (back != 0) return {whole, 1, 0};
        if (pattern == 0) return {0x20, kNoColour, 0};
        const bool partRows = layout.cellMode == CellMode::upperSextants ||
                              layout.cellMode == CellMode::lowerSextants;
        if (layout.cellMode == CellMode::blocks || (pattern == full && !partRows)) {
            return {whole, 1, 0};
        }
        return {cellGlyph(layout.cellMode, pattern), 1, 0};
    }
    if (layout.cellMode == CellMode::dots && back != palette.colour[0]) {
        // Dots stay small points on black, two stars of a cell in the
        // brighter one's colour: a background of a star's colour would
        // light the whole cell.
        return {cellGlyph(CellMode::dots, full), front, palette.colour[0]};
    }
    // A cell of one colour becomes a space without a foreground. This saves a colour change and
    // gives cells that look the same the same value, which the comparison in emitCellChanges
    // relies on.
    if (pattern == 0 || front == back) return {0x20, kNoColour, back};
    if (layout.cellMode == CellMode::dots) return {cellGlyph(CellMode::dots, pattern), front, back};
    // Two rows of sextants leave the third dark: their full pattern is a glyph too.
    const bool partRows =
        layout.cellMode == CellMode::upperSextants || layout.cellMode == CellMode::lowerSextants;
    if (layout.cellMode == CellMode::blocks || (pattern == full && !partRows)) {
        // The fill comes from the background, so the terminal's foreground colour can stay as it
        // is.
        return {0x20, kNoColour, front};
    }
    return {cellGlyph(layout.cellMode, pattern), front, back};
}

}  // namespace

TerminalCell buildCell(const std::vector<std::uint8_t>& grid, const PictureLayout& layout,
                       const PaletteMap& palette, int row, int column) {
    const int sw = layout.subWidth;
    const int sh = layout.subHeight;
    // The branches differ only in whether the size is known at compile time; a size not listed
    // takes the last call and gives the same cells, reading it from the layout.
    if (sw == 2 && sh == 4) return buildCellOf<2, 4>(grid, layout, palette, row, column);
    if (sw == 2 && sh == 3) return buildCellOf<2, 3>(grid, layout, palette, row, column);
    if (sw == 2 && sh == 2) return buildCellOf<2, 2>(grid, layout, palette, row, column);
    if (sw == 1 && sh == 2) return buildCellOf<1, 2>(grid, layout, palette, row, column);
    return buildCellOf<0, 0>(grid, layout, palette, row, column);
}

bool overlaidCell(const PlacedCharacter& placed, const PictureLayout& layout, int& row,
                  int& column) {
    // Placed characters count from the terminal's corner, cells from the layout's: with
    // layout.left at 10, column 12 is cell column 2. Both outputs are set even when the result is
    // false, so they index cells only after a true one.
    row = placed.row - layout.top;
    column = placed.column - layout.left;
    return row >= 0 && row < layout.rows && column >= 0 && column < layout.columns;
}

void placeOverlay(const TextOverlay& overlay, const PictureLayout& layout,
                  const PaletteMap& palette, std::vector<TerminalCell>& cells) {
    const TerminalColour black = palette.colour[0];
    for (const PlacedCharacter& placed : overlay.characters) {
        int row = 0;
        int column = 0;
        if (!overlaidCell(placed, layout, row, column)) continue;
        TerminalCell& cell = cells[static_cast<std::size_t>(row) * layout.columns + column];
        // A placed space also replaces the picture, with a black blank. The cast to an unsigned
        // byte keeps a character above 127 from being sign-extended into a huge code point.
        cell = placed.character == ' ' ? TerminalCell{0x20, kNoColour, black}
                                       : TerminalCell{static_cast<std::uint8_t>(placed.character),
                                                      palette.colour[placed.colour], black};
    }
}

void buildCells(const std::vector<std::uint8_t>& grid, const PictureLayout& layout,
                const PaletteMap& palette, const TextOverlay& overlay,
                std::vector<TerminalCell>& cells) {
    cells.resize(static_cast<std::size_t>(layout.columns) * layout.rows);
    for (int row = 0; row < layout.rows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            cells[static_cast<std::size_t>(row) * layout.columns + column] =
                buildCell(grid, layout, palette, row, column);
        }
    }
    // Has to come after the loops, which overwrite each cell and would wipe out the text.
    placeOverlay(overlay, layout, palette, cells);
}

void emitCellChanges(const std::vector<TerminalCell>& cells, const PictureLayout& layout,
                     const ChangedBlocks& changed, int terminalColumns, ColourDepth depth,
                     TerminalScreen& screen, std::string& out) {
    // Cells added here have glyph 0, which equals no real cell, so they are sent once they are
    // marked.
    screen.cells.resize(cells.size());
    // Written through a pointer into a buffer here, which goes to `out`
    // whenever it might not take another cell.
    char pending[4096];
    char* at = pending;
    changed.forEachMarked([&](int row, int column) {
        const std::size_t base = static_cast<std::size_t>(row) * layout.columns;
        const int terminalRow = layout.top + row;
        const TerminalCell& want = cells[base + column];
        // A mark only says that a cell may differ; one that turns out equal costs no bytes and
        // leaves the cursor where it is.
        if (want == screen.cells[base + column]) return;
        // Checked once per cell, before anything is written, so the writes below need no checks of
        // their own. The gap limit of 3 columns further down is part of kMostCellBytes; raising
        // one means raising the other.
        if (pending + sizeof pending - at < kMostCellBytes) {
            out.append(pending, at);
            at = pending;
        }
        const int terminalColumn = layout.left + column;
        // A short gap of cells that need no colour change is cheaper to
        // write again than to step over.
        if (screen.cursorRow == terminalRow && terminalColumn > screen.cursorColumn &&
            terminalColumn - screen.cursorColumn <= 3) {
            int bytes = 0;
            bool fits = true;
            for (int c = screen.cursorColumn; c < terminalColumn && fits; ++c) {
                const TerminalCell& gap = cells[base + (c - layout.left)];
                // A gap cell must also match what is already shown, so that writing it again
                // changes nothing on the screen and its entry in screen.cells stays true.
                fits = fitsColours(gap, screen) && gap == screen.cells[base + (c - layout.left)];
                bytes += utf8Length(gap.glyph);
            }
            // One skipped space costs 1 byte against 3 for a step, so it is written again. One
            // half block ties at 3 and is written again too; two of them take 6 bytes against 4,
            // so the cursor steps over them.
            if (fits && bytes <= moveLength(screen, terminalRow, terminalColumn)) {
                for (int c = screen.cursorColumn; c < terminalColumn; ++c) {
                    at = writeUtf8(at, cells[base + (c - layout.left)].glyph);
                }
                // The glyphs have carried the cursor to the wanted column, so the move below is
                // left out.
                screen.cursorColumn = terminalColumn;
            }
        }
        if (screen.cursorRow != terminalRow || screen.cursorColumn != terminalColumn) {
            at = writeCursorMove(at, screen.cursorRow, screen.cursorColumn, terminalRow,
                                 terminalColumn);
        }
        at = writeColours(at, want, depth, screen);
        at = writeUtf8(at, want.glyph);
        // The screen record is updated along with the bytes, because later cells in this same pass
        // measure their gaps, moves and colours against it.
        screen.cells[base + column] = want;
        screen.cursorRow = terminalRow;
        // Counts on each glyph taking exactly one terminal column.
        screen.cursorColumn = terminalColumn + 1;
        // Writing the last column leaves a wrap pending: the cursor is not
        // where the next column would be.
        if (screen.cursorColumn >= terminalColumns) screen.cursorRow = screen.cursorColumn = -1;
    });
    // Sends on what is left since the last flush; with no changed cells this appends nothing.
    out.append(pending, at);
}

}  // namespace starfield
