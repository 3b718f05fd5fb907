#pragma once
// A rectangle of the picture's image as a sixel image, run-length coded.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "display/terminal/render/picture_layout.h"
#include "machine/vga_data.h"

namespace starfield {

// A sixel image's opening: its introducer, its size (width x height, every
// pixel painted) and a colour register for each colour it `uses`.
void appendSixelOpening(std::string& out, int width, int height, const std::array<bool, 256>& uses,
                        const std::array<Rgb, 256>& palette);

// One sixel character repeated `count` times, run-length coded.
void appendSixelRun(std::string& out, char sixel, int count);

// Each six-row band is scanned once, every colour's runs built at the same
// time; the lines are kept from one image to the next.
class SixelEncoder {
public:
    // Appends one sixel image of `rectangle` of `image` (width pixels a row),
    // drawn at the cursor; the terminal's colours come from `palette`.
    void append(std::string& out, const std::vector<std::uint8_t>& image, int width,
                const ImageRectangle& rectangle, const std::array<Rgb, 256>& palette);

private:
    // One colour's sixels along a band, built column by column: the run being
    // extended and the text of the runs before it.
    struct ColourLine {
        std::string text;
        int last = -1;  // the last column with a sixel of this colour
        int count = 0;  // of `sixel` in the run being extended
        char sixel = 0;
        int pixels = 0;  // of this colour in the band

        void extend(char c, int n);
        // The columns [from, to) with the same sixel.
        void add(int from, int to, unsigned bits);
        void finish();
    };

    std::array<ColourLine, 256> lines_;
    std::vector<std::uint8_t> inBand_;  // the colours of the band
    std::string body_;                  // the bands, written after the colours
};

}  // namespace starfield
