#include "display/terminal/render/sixel_encoder.h"

#include <algorithm>
#include <array>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

// One sixel character repeated `count` times.
void appendRun(std::string& out, char sixel, int count) {
    if (count >= 4) {
        out += '!';
        appendDecimal(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

int percent(std::uint8_t dac) { return (widenComponent(dac) * 100 + 127) / 255; }

}  // namespace

void appendSixel(std::string& out, const std::vector<std::uint8_t>& image, int width,
                 const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    // Every pixel is painted.
    out += kSixelStart;
    out += "\"1;1;";
    appendDecimal(out, w);
    out += ';';
    appendDecimal(out, h);
    std::array<bool, 256> used{};
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
        for (int x = r.left; x <= r.right; ++x) used[row[x]] = true;
    }
    for (int c = 0; c < 256; ++c) {
        if (!used[static_cast<std::size_t>(c)]) continue;
        const Rgb& rgb = palette[static_cast<std::size_t>(c)];
        out += '#';
        appendDecimal(out, c);
        out += ";2;";
        appendDecimal(out, percent(rgb.red));
        out += ';';
        appendDecimal(out, percent(rgb.green));
        out += ';';
        appendDecimal(out, percent(rgb.blue));
    }
    std::vector<char> line(static_cast<std::size_t>(w));
    for (int band = r.top; band <= r.bottom; band += 6) {
        const int rows = std::min(6, r.bottom - band + 1);
        std::array<int, 256> inBand{};
        for (int dy = 0; dy < rows; ++dy) {
            const std::uint8_t* row = image.data() + static_cast<std::size_t>(band + dy) * width;
            for (int x = r.left; x <= r.right; ++x) ++inBand[row[x]];
        }
        // The band's commonest colour goes first as one solid run; the others
        // paint over it, so it never breaks around them.
        const auto base =
            static_cast<int>(std::max_element(inBand.begin(), inBand.end()) - inBand.begin());
        out += '#';
        appendDecimal(out, base);
        appendRun(out, static_cast<char>('?' + (1 << rows) - 1), w);
        for (int c = 0; c < 256; ++c) {
            if (inBand[static_cast<std::size_t>(c)] == 0 || c == base) continue;
            int end = 0;  // past the last column with a sixel of this colour
            for (int x = 0; x < w; ++x) {
                int bits = 0;
                for (int dy = 0; dy < rows; ++dy) {
                    if (image[static_cast<std::size_t>(band + dy) * width + r.left + x] == c) {
                        bits |= 1 << dy;
                    }
                }
                line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
                if (bits) end = x + 1;
            }
            out += "$#";
            appendDecimal(out, c);
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && line[static_cast<std::size_t>(x + run)] ==
                                            line[static_cast<std::size_t>(x)]) {
                    ++run;
                }
                appendRun(out, line[static_cast<std::size_t>(x)], run);
                x += run;
            }
        }
        if (band + 6 <= r.bottom) out += '-';
    }
    out += kStringTerminator;
}

}  // namespace starfield
