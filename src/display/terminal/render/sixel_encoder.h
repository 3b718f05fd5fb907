#pragma once
// A rectangle of the picture's image as a sixel image, run-length coded.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "machine/vga_data.h"

namespace starfield {

// Appends one sixel image of `rectangle` of `image` (width pixels a row),
// drawn at the cursor; the terminal's colours come from `palette`.
void appendSixel(std::string& out, const std::vector<std::uint8_t>& image, int width,
                 const ImageRectangle& rectangle, const std::array<Rgb, 256>& palette);

}  // namespace starfield
