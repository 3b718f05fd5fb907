#include "display/terminal/render/kitty_encoder.h"

#include <zlib.h>

#include <algorithm>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[v >> 12 & 63];
        out += kBase64[v >> 6 & 63];
        out += kBase64[v & 63];
    }
    if (i < size) {
        const unsigned v = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += kBase64[v >> 18];
        out += kBase64[v >> 12 & 63];
        out += i + 1 < size ? kBase64[v >> 6 & 63] : '=';
        out += '=';
    }
}

}  // namespace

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
    uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()), 1);
    std::string payload;
    appendBase64(payload, packed.data(), packedSize);
    // The payload goes in chunks of at most 4096 bytes; the keys go with the first.
    constexpr std::size_t kChunk = 4096;
    for (std::size_t start = 0; start < payload.size() || start == 0; start += kChunk) {
        const bool more = start + kChunk < payload.size();
        out += kKittyStart;
        if (start == 0) {
            out += control;
            out += ",f=24,o=z,s=";
            appendDecimal(out, w);
            out += ",v=";
            appendDecimal(out, h);
            out += ',';
        }
        out += more ? "m=1;" : "m=0;";
        out.append(payload, start, std::min(kChunk, payload.size() - start));
        out += kStringTerminator;
        if (payload.empty()) break;
    }
}

}  // namespace starfield
