#pragma once
// The picture in real pixels: sixel images with run-length coding, or
// zlib-compressed kitty graphics frames, of a rectangle of the image.
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "display/terminal/render/terminal_colours.h"

namespace starfield {

// A rectangle of an image, bounds included.
struct ImageRectangle {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// Appends one sixel image of `rectangle` of `image` (width pixels a row),
// drawn at the cursor; the terminal's colours come from `palette`.
void appendSixel(std::string& out, const std::vector<std::uint8_t>& image, int width,
                 const ImageRectangle& rectangle, const std::array<Rgb, 256>& palette);

// Appends a kitty graphics command with a zlib-compressed RGB payload:
// `control` are the keys before the payload (without f, o, s, v).
void appendKittyImage(std::string& out, const std::string& control,
                      const std::vector<std::uint8_t>& image, int width,
                      const ImageRectangle& rectangle, const std::array<Rgb, 256>& palette);

constexpr int kKittyImageId = 1;

}  // namespace starfield
