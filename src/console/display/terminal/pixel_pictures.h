#pragma once
// The picture in real pixels: sixel images with run-length coding, or
// zlib-compressed kitty graphics frames. Both resample the screen to the
// layout's image size and send the rectangle that changed since the last
// picture.
#include <cstdint>
#include <string>
#include <vector>

#include "console/display/terminal/picture_layout.h"
#include "console/display/terminal/terminal_colours.h"

// The image the terminal shows, palette indices at the layout's image size.
struct ShownImage {
    std::vector<std::uint8_t> pixels;  // empty: nothing shown yet
};

// The changed part of an image, bounds included; empty when nothing changed.
struct ImageRectangle {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

ImageRectangle changedRectangle(const std::vector<std::uint8_t>& image, const ShownImage& shown,
                                int width, int height);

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
