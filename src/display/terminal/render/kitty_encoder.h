#pragma once
// A rectangle of the picture's image as kitty graphics commands with a
// zlib-compressed RGB payload.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "machine/vga_data.h"

namespace starfield {

// Appends a kitty graphics command with a zlib-compressed RGB payload:
// `control` are the keys before the payload (without f, o, s, v).
void appendKittyImage(std::string& out, const std::string& control,
                      const std::vector<std::uint8_t>& image, int width,
                      const ImageRectangle& rectangle, const std::array<Rgb, 256>& palette);

constexpr int kKittyImageId = 1;

}  // namespace starfield
