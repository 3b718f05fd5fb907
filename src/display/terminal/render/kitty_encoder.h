#pragma once
// A rectangle of the picture's image as a kitty graphics command with an RGB
// payload: raw where the rectangle is small, as the changes of a star field
// are, zlib-compressed where it is large.
#include <array>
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

private:
    struct Deflater;
    std::unique_ptr<Deflater> deflater_;  // kept from one image to the next
    std::vector<unsigned char> row_;      // one row in RGB
    std::vector<unsigned char> packed_;   // the compressed payload
};

}  // namespace starfield
