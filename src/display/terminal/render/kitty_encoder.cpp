#include "display/terminal/render/kitty_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <new>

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

// One row of a rectangle of the image in RGB.
void rowInRgb(unsigned char* to, const std::uint8_t* from, int count,
              const std::array<Rgb, 256>& palette) {
    for (int x = 0; x < count; ++x) {
        const Rgb& c = palette[from[x]];
        *to++ = widenComponent(c.red);
        *to++ = widenComponent(c.green);
        *to++ = widenComponent(c.blue);
    }
}

}  // namespace

// The compressor keeps its state (about 256 kB) from one image to the next
// instead of setting it up for each.
struct KittyEncoder::Deflater {
    z_stream stream{};

    Deflater() {
        if (deflateInit(&stream, 1) != Z_OK) throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream); }
};

KittyEncoder::KittyEncoder() = default;
KittyEncoder::~KittyEncoder() = default;

void KittyEncoder::append(std::string& out, const std::string& control,
                          const std::vector<std::uint8_t>& image, int width,
                          const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    const bool raw = w * h <= kKittyMostRawPixels;
    row_.resize(static_cast<std::size_t>(w) * 3);
    std::size_t packedSize = 0;
    if (raw) {
        packed_.resize(static_cast<std::size_t>(w) * h * 3);
        for (int y = r.top; y <= r.bottom; ++y) {
            rowInRgb(packed_.data() + static_cast<std::size_t>(y - r.top) * w * 3,
                     image.data() + static_cast<std::size_t>(y) * width + r.left, w, palette);
        }
        packedSize = packed_.size();
    } else {
        if (!deflater_) deflater_ = std::make_unique<Deflater>();
        z_stream& z = deflater_->stream;
        deflateReset(&z);
        if (packed_.size() < 4096) packed_.resize(4096);
        z.next_out = packed_.data();
        z.avail_out = static_cast<uInt>(packed_.size());
        for (int y = r.top; y <= r.bottom; ++y) {
            rowInRgb(row_.data(), image.data() + static_cast<std::size_t>(y) * width + r.left, w,
                     palette);
            z.next_in = row_.data();
            z.avail_in = static_cast<uInt>(row_.size());
            const int flush = y == r.bottom ? Z_FINISH : Z_NO_FLUSH;
            for (;;) {
                const int result = deflate(&z, flush);
                if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0) break;
                if (z.avail_out == 0) {
                    // Out of room: twice the room, the written part kept.
                    const std::size_t done = packed_.size();
                    packed_.resize(done * 2);
                    z.next_out = packed_.data() + done;
                    z.avail_out = static_cast<uInt>(packed_.size() - done);
                }
            }
        }
        packedSize = packed_.size() - z.avail_out;
    }
    // The payload goes in chunks of at most 4096 base64 bytes (3072 bytes of
    // data); the keys go with the first, and only a payload in several
    // chunks says which is the last.
    constexpr std::size_t kChunkData = 3072;
    const bool chunked = packedSize > kChunkData;
    for (std::size_t start = 0; start < packedSize || start == 0; start += kChunkData) {
        out += kKittyStart;
        if (start == 0) {
            out += control;
            out += raw ? ",f=24,s=" : ",f=24,o=z,s=";
            appendDecimal(out, w);
            out += ",v=";
            appendDecimal(out, h);
            if (chunked) out += ',';
        }
        if (chunked) out += start + kChunkData < packedSize ? "m=1" : "m=0";
        out += ';';
        appendBase64(out, packed_.data() + start, std::min(kChunkData, packedSize - start));
        out += kStringTerminator;
        if (packedSize == 0) break;
    }
}

}  // namespace starfield
