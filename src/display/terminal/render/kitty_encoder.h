#pragma once
// Parts of the picture's image as kitty graphics commands: a rectangle in
// RGB (raw where it is small, zlib-compressed where it is large), or the
// changed parts of an image as one edit of their bounds in RGBA, transparent
// where nothing changed, coded by the run deflater. (A PNG of indices would
// be a quarter of the bytes, but kitty 0.26 shows none of a run of PNG frame
// edits.)
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "machine/vga_data.h"

namespace starfield {

constexpr int kKittyImageId = 1;

// A rectangle of at most this many pixels goes raw: compressing it would
// save fewer bytes than the compressor's own header and checksum add.
constexpr int kKittyMostRawPixels = 64;

// A band of an edit ends before a row that would take its data past one
// chunk (3072 bytes of data).
constexpr std::size_t kKittyBandBytes = 3072;

class KittyEncoder {
public:
    KittyEncoder();
    ~KittyEncoder();
    KittyEncoder(const KittyEncoder&) = delete;
    KittyEncoder& operator=(const KittyEncoder&) = delete;

    // Appends one kitty graphics command for `rectangle` of `image` (width
    // pixels a row), its colours from `palette`; `control` holds the keys
    // before the payload's own (f, o, s, v, m). A large payload goes in
    // chunks, the keys with the first. The image is converted and
    // compressed a row at a time, so that a large one needs no copy of it.
    void append(std::string& out, const std::string& control,
                const std::vector<std::uint8_t>& image, int width, const ImageRectangle& rectangle,
                const std::array<Rgb, 256>& palette);

    // Appends the kitty graphics commands that paint the rectangles
    // `changed` of `image` (which may overlap) and leave the rest of
    // their bounds as it is, in bands of rows: the pixels between them
    // are transparent, which the terminal's alpha blending keeps. Its work
    // grows with the changed pixels and the transparent runs (about 13 bits
    // a 64 pixels), not with the pixels of the bounds.
    void appendChanges(std::string& out, const std::string& control,
                       const std::vector<std::uint8_t>& image, int width,
                       const std::vector<ImageRectangle>& changed,
                       const std::array<Rgb, 256>& palette);

private:
    void appendPayload(std::string& out, const std::string& control, const std::string& keys,
                       std::size_t size);

    struct Deflater;
    std::unique_ptr<Deflater> deflater_;  // kept from one image to the next
    std::vector<unsigned char> row_;      // one row in RGB
    std::vector<unsigned char> packed_;   // the compressed payload
    std::vector<ImageRectangle> byTop_;   // appendChanges: the rectangles by their top
    std::vector<ImageRectangle> active_;  // and those across the row
    std::vector<unsigned char> span_;     // a row of a rectangle in RGBA
};

}  // namespace starfield
