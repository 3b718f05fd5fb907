#include "record/gif_frame_image.h"

#include <algorithm>
#include <cstring>

namespace starfield {

namespace {

constexpr int kLeftAsItWas = 256;  // a pixel value beyond every palette index

bool rowsDiffer(const HeldPicture& a, const HeldPicture& b, int y) {
    const auto* rowA = &a.pixels[static_cast<std::size_t>(y) * kPictureWidth];
    const auto* rowB = &b.pixels[static_cast<std::size_t>(y) * kPictureWidth];
    return !std::equal(rowA, rowA + kPictureWidth, rowB);
}

// Eight pixels from p as one word, to compare them at once.
std::uint64_t eightAt(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    return word;
}

// The word of eight pixels of one value.
std::uint64_t eightOf(std::uint8_t value) { return value * 0x0101010101010101ULL; }

Rgb8 colourOf(const PaletteRgb8& palette, int index) {
    const std::size_t at = 3 * static_cast<std::size_t>(index);
    return {palette[at], palette[at + 1], palette[at + 2]};
}

}  // namespace

int GifColourTable::writtenSize() const {
    const std::size_t entries = colours.size() + (spare ? 1 : 0);
    int size = 2;
    while (static_cast<std::size_t>(size) < entries) size *= 2;
    return size;
}

int GifColourTable::bitsPerPixel() const {
    int bits = 1;
    while ((1 << bits) < writtenSize()) ++bits;
    return bits;
}

PictureRect changedRect(const HeldPicture& before, const HeldPicture& after) {
    int top = 0;
    while (top < kPictureHeight && !rowsDiffer(before, after, top)) ++top;
    if (top == kPictureHeight) return {0, 0, 1, 1};
    int bottom = kPictureHeight - 1;
    while (!rowsDiffer(before, after, bottom)) --bottom;
    int left = kPictureWidth;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kPictureWidth;
        for (int x = 0; x < left; ++x) {
            if (before.pixels[row + x] != after.pixels[row + x]) {
                left = x;
                break;
            }
        }
        for (int x = kPictureWidth - 1; x > right; --x) {
            if (before.pixels[row + x] != after.pixels[row + x]) {
                right = x;
                break;
            }
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

const GifColourTable& GifFrameCoder::begin(const HeldPicture& first) {
    std::array<bool, 256> used{};
    for (const std::uint8_t index : first.pixels) used[index] = true;
    global_ = {};
    for (int index = 0; index < 256; ++index) {
        const Rgb8 colour = colourOf(first.palette, index);
        if (used[index] && std::find(global_.colours.begin(), global_.colours.end(), colour) ==
                               global_.colours.end()) {
            global_.colours.push_back(colour);
        }
    }
    lookupMade_ = false;
    return global_;
}

void GifFrameCoder::lookUpGlobal(const PaletteRgb8& palette) {
    if (lookupMade_ && palette == lookedUp_) return;
    for (int index = 0; index < 256; ++index) {
        const auto found =
            std::find(global_.colours.begin(), global_.colours.end(), colourOf(palette, index));
        globalIndex_[static_cast<std::size_t>(index)] =
            found == global_.colours.end() ? -1 : static_cast<int>(found - global_.colours.begin());
    }
    lookedUp_ = palette;
    lookupMade_ = true;
}

const GifFrameImage& GifFrameCoder::code(const HeldPicture& picture, const HeldPicture* canvas) {
    GifFrameImage& image = image_;
    image.rect = canvas ? changedRect(*canvas, picture) : PictureRect{};
    const PictureRect& rect = image.rect;

    // A frame can code its pixels as they are, or leave the pixels that stay
    // as they were transparent. Here both are measured by their runs of
    // equal codes, which the LZW coder packs into few codes, and the colours
    // that each needs.
    std::array<bool, 256> usedAsIs{};
    std::array<bool, 256> usedOver{};
    long runsAsIs = 0;
    long runsOver = 0;
    int beforeAsIs = -1;
    int beforeOver = -1;
    bool leavesAny = false;
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kPictureWidth;
        const std::uint8_t* pixels = &picture.pixels[row];
        const std::uint8_t* under = canvas ? &canvas->pixels[row] : pixels;
        int x = rect.left;
        const int end = rect.left + rect.width;
        while (x < end) {
            // Most of a frame is eight pixels at a time that go on both
            // runs: unchanged, and all of the colour before them.
            if (canvas && beforeOver == kLeftAsItWas) {
                const std::uint64_t run = eightOf(static_cast<std::uint8_t>(beforeAsIs));
                while (x + 8 <= end && eightAt(pixels + x) == run && eightAt(under + x) == run) {
                    x += 8;
                }
                if (x == end) break;
            }
            const std::uint8_t value = pixels[x];
            const bool changed = !canvas || under[x] != value;
            const int coded = changed ? value : kLeftAsItWas;
            leavesAny = leavesAny || !changed;
            if (value != beforeAsIs) {
                ++runsAsIs;
                usedAsIs[value] = true;
                beforeAsIs = value;
            }
            if (coded != beforeOver) {
                ++runsOver;
                if (changed) usedOver[value] = true;
                beforeOver = coded;
            }
            ++x;
        }
    }
    // Runs of the transparent code repeat from row to row, and the LZW coder
    // learns them well: up to a quarter more runs still make a smaller frame
    // than the pixels as they are (measured over whole recorded runs).
    const bool over = leavesAny && runsOver * 4 <= runsAsIs * 5 &&
                      std::count(usedOver.begin(), usedOver.end(), true) < 256;
    const std::array<bool, 256>& used = over ? usedOver : usedAsIs;

    // The GIF indices of the palette indices in use: the global table's when
    // it holds them all, or a table of the frame's own.
    lookUpGlobal(picture.palette);
    bool inGlobal = true;
    for (std::size_t index = 0; index < 256 && inGlobal; ++index) {
        inGlobal = !used[index] || globalIndex_[index] >= 0;
    }
    std::array<int, 256> gifIndex{};
    image.ownTable = !inGlobal;
    if (inGlobal) {
        gifIndex = globalIndex_;
    } else {
        auto& colours = image.table.colours;
        colours.clear();
        for (std::size_t index = 0; index < 256; ++index) {
            if (!used[index]) continue;
            const Rgb8 colour = colourOf(picture.palette, static_cast<int>(index));
            const auto found = std::find(colours.begin(), colours.end(), colour);
            gifIndex[index] = static_cast<int>(found - colours.begin());
            if (found == colours.end()) colours.push_back(colour);
        }
    }
    image.table.spare = false;

    // The transparent code is an entry of the table that no changed pixel
    // uses; when every entry is in use, a spare entry after the colours, in
    // a table of the frame's own.
    image.transparentIndex = -1;
    if (over) {
        const GifColourTable& table = image.ownTable ? image.table : global_;
        std::array<bool, 256> taken{};
        for (std::size_t index = 0; index < 256; ++index) {
            if (used[index]) taken[static_cast<std::size_t>(gifIndex[index])] = true;
        }
        const auto free = std::find(taken.begin(), taken.begin() + table.writtenSize(), false);
        if (free != taken.begin() + table.writtenSize()) {
            image.transparentIndex = static_cast<int>(free - taken.begin());
        } else {
            if (!image.ownTable) image.table.colours = global_.colours;
            image.ownTable = true;
            image.table.spare = true;
            image.transparentIndex = image.table.transparentIndex();
        }
    }

    image.indices.resize(static_cast<std::size_t>(rect.width) * rect.height);
    std::uint8_t* out = image.indices.data();
    const auto transparent = static_cast<std::uint8_t>(image.transparentIndex);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kPictureWidth;
        const std::uint8_t* pixels = &picture.pixels[row];
        const std::uint8_t* under = over ? &canvas->pixels[row] : pixels;
        int x = rect.left;
        const int end = rect.left + rect.width;
        while (x < end) {
            // Eight pixels left as they were, or eight of one colour.
            if (over) {
                while (x + 8 <= end && eightAt(pixels + x) == eightAt(under + x)) {
                    out = std::fill_n(out, 8, transparent);
                    x += 8;
                }
            } else {
                while (x + 8 <= end && eightAt(pixels + x) == eightOf(pixels[x])) {
                    out = std::fill_n(out, 8, static_cast<std::uint8_t>(gifIndex[pixels[x]]));
                    x += 8;
                }
            }
            if (x == end) break;
            const std::uint8_t value = pixels[x];
            const bool left = over && under[x] == value;
            *out++ = left ? transparent : static_cast<std::uint8_t>(gifIndex[value]);
            ++x;
        }
    }
    return image;
}

}  // namespace starfield
