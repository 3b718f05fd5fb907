#pragma once
// How a held picture becomes a GIF frame that is small: the colour tables
// hold only the colours in use, and a frame drawn over the one before it may
// leave the pixels that stay the same transparent, so that they code as long
// runs of one index. The choice between the two ways of coding a frame, and
// between the global and a local colour table, is made here from the
// pictures alone; the writer only codes what it is given.
#include <array>
#include <cstdint>
#include <vector>

#include "record/held_picture.h"

namespace starfield {

struct PictureRect {
    int left = 0;
    int top = 0;
    int width = kPictureWidth;
    int height = kPictureHeight;
};

using Rgb8 = std::array<std::uint8_t, 3>;

// A colour table as a GIF holds it: the colours in use, in the order of
// their GIF indices, and perhaps a spare entry after them for the pixels
// that a frame leaves as they were. It is written padded to a power of two
// of entries.
struct GifColourTable {
    std::vector<Rgb8> colours;
    bool spare = false;

    int transparentIndex() const { return spare ? static_cast<int>(colours.size()) : -1; }
    // The least power of two from 2 that holds the colours and the spare.
    int writtenSize() const;
    // The bits of each code's root: the power of that size.
    int bitsPerPixel() const;
};

// One frame as the writer codes it: a rectangle of GIF indices, the table
// they index (the global one unless ownTable) and the index that leaves a
// pixel as the frames before drew it (-1: none).
struct GifFrameImage {
    PictureRect rect;
    std::vector<std::uint8_t> indices;  // rect.width x rect.height, rows back to back
    bool ownTable = false;
    GifColourTable table;  // the local table, when ownTable
    int transparentIndex = -1;
};

// The smallest rectangle holding every pixel that differs; 1 x 1 at the
// corner when none does, since a GIF frame cannot be empty.
PictureRect changedRect(const HeldPicture& before, const HeldPicture& after);

// Turns held pictures into frames, one after another.
class GifFrameCoder {
public:
    // The global table: the colours the first picture uses.
    const GifColourTable& begin(const HeldPicture& first);
    // Codes picture as the frame drawn over canvas, the screen that the
    // frames before left (nullptr when the whole picture is drawn: the first
    // frame, or one in another palette, whose equal indices are not equal
    // colours). The image lives until the next call.
    const GifFrameImage& code(const HeldPicture& picture, const HeldPicture* canvas);

private:
    void lookUpGlobal(const PaletteRgb8& palette);

    GifColourTable global_;
    // The GIF index in the global table of each palette index of the
    // palette looked up last, or -1 when the table lacks its colour.
    PaletteRgb8 lookedUp_{};
    bool lookupMade_ = false;
    std::array<int, 256> globalIndex_{};
    GifFrameImage image_;
};

}  // namespace starfield
