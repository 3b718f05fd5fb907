/*
 * Encodes a rectangle of a palette-indexed image as terminal escape sequences, appended to the
 * caller's string. The sixel path keeps the palette indices as colour registers and paints the
 * rectangle in bands of six rows, one pass per colour. The kitty path expands the indices to RGB
 * bytes, compresses them, turns them into base64 and cuts that into chunks. Both step through the
 * image by its full width but take their size from the rectangle, whose bounds are inclusive and
 * must lie inside the image. No state is kept between calls.
 */
#include "display/terminal/render/pixel_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace starfield {

namespace {

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

// One sixel character repeated `count` times.
void appendRun(std::string& out, char sixel, int count) {
    // From four on the counted form is shorter: "!4~" takes three characters where "~~~~" takes
    // four. A count of 0 appends nothing.
    if (count >= 4) {
        out += '!';
        appendNumber(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

// Sixel colour components run from 0 to 100. Adding 127 before the division rounds to the nearest:
// a widened value of 128 gives 12927 / 255 = 50, and 255 gives 100.
int percent(std::uint8_t dac) { return (widenComponent(dac) * 100 + 127) / 255; }

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make 24 bits, so the top six need no mask.
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[v >> 12 & 63];
        out += kBase64[v >> 6 & 63];
        out += kBase64[v & 63];
    }
    // One byte left over gives two characters and "==", two give three and "=". The single byte
    // 0x4D becomes "TQ==".
    if (i < size) {
        const unsigned v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += kBase64[v >> 18];
        out += kBase64[v >> 12 & 63];
        out += i + 1 < size ? kBase64[v >> 6 & 63] : '=';
        out += '=';
    }
}

}  // namespace

void appendSixel(std::string& out, const std::vector<std::uint8_t>& image, int width,
                 const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    // P2 = 1: only the painted pixels change; every pixel is painted.
    out += "\x1bP0;1;0q\"1;1;";
    appendNumber(out, w);
    out += ';';
    appendNumber(out, h);
    // Only colours that occur in the rectangle are defined, which keeps small updates short.
    std::array<bool, 256> used{};
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
        for (int x = r.left; x <= r.right; ++x) used[row[x]] = true;
    }
    for (int c = 0; c < 256; ++c) {
        if (!used[static_cast<std::size_t>(c)]) continue;
        const Rgb& rgb = palette[static_cast<std::size_t>(c)];
        out += '#';
        appendNumber(out, c);
        out += ";2;";
        appendNumber(out, percent(rgb.red));
        out += ';';
        appendNumber(out, percent(rgb.green));
        out += ';';
        appendNumber(out, percent(rgb.blue));
    }
    std::vector<char> line(static_cast<std::size_t>(w));
    for (int band = r.top; band <= r.bottom; band += 6) {
        // The last band may be shorter: 14 rows make bands of 6, 6 and 2.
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
        appendNumber(out, base);
        // Bit 0 is the top row, and '?' stands for no bits. Six rows give '?' + 63 = '~'; two rows
        // give '?' + 3 = 'B', so nothing is painted below the rectangle.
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
                // Every column is written for each colour, so the shared buffer carries nothing
                // over from the colour before.
                line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
                if (bits) end = x + 1;
            }
            // '$' returns to the left edge of the same band, so this colour lands on top of the
            // base.
            out += "$#";
            appendNumber(out, c);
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
        // '-' starts the next band; after the last one it would move on below the image.
        if (band + 6 <= r.bottom) out += '-';
    }
    out += "\x1b\\";
}

void appendKittyImage(std::string& out, const std::string& control,
                      const std::vector<std::uint8_t>& image, int width, const ImageRectangle& r,
                      const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    std::size_t at = 0;
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
        for (int x = r.left; x <= r.right; ++x) {
            const Rgb& c = palette[row[x]];
            rgb[at++] = widenComponent(c.red);
            rgb[at++] = widenComponent(c.green);
            rgb[at++] = widenComponent(c.blue);
        }
    }
    // compressBound gives the worst case, so the output fits. compress2 then sets packedSize to
    // the real length, which is the part to encode. Level 1 favours speed over size.
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 1);
    std::string payload;
    appendBase64(payload, packed.data(), packedSize);
    // The payload goes in chunks of at most 4096 bytes; the keys go with the first.
    constexpr std::size_t kChunk = 4096;
    // 4096 is a multiple of four, so no base64 group is split between chunks. A payload of 5000
    // goes out as 4096 with m=1, then 904 with m=0; exactly 4096 is a single chunk with m=0.
    for (std::size_t start = 0; start < payload.size() || start == 0; start += kChunk) {
        const bool more = start + kChunk < payload.size();
        out += "\x1b_G";
        if (start == 0) {
            out += control;
            // The comma is added here, so `control` must hold at least one key and not end in a
            // comma.
            out += ",f=24,o=z,s=";
            appendNumber(out, w);
            out += ",v=";
            appendNumber(out, h);
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(payload, start, std::min(kChunk, payload.size() - start));
        out += "\x1b\\";
        if (payload.empty()) break;
    }
}

}  // namespace starfield
