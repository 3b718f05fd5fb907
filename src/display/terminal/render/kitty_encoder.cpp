/*
 * Turns palette pixels into kitty graphics commands with base64 payloads. append sends one
 * rectangle as RGB, raw or through zlib; appendChanges sends several as RGBA bands through the run
 * deflater, with transparent pixels between them. Both leave their data in packed_, which
 * appendPayload then cuts into chunks and wraps in escape sequences. The buffers and the zlib
 * state belong to the encoder and are used again by the next call, so calls on one encoder must
 * not overlap.
 */
#include "display/terminal/render/kitty_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "display/terminal/render/run_deflater.h"
#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four digits of six bits: 77, 97, 110 give 19, 22, 5, 46, which is TWFu.
void appendBase64(std::string& out, const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const unsigned v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
        out += kBase64[v >> 18];
        out += kBase64[v >> 12 & 63];
        out += kBase64[v >> 6 & 63];
        out += kBase64[v & 63];
    }
    // One byte left gives two digits and two signs of padding, two bytes give three digits and
    // one: 77 alone becomes TQ==.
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
        // Level 1 is zlib's fastest.
        if (deflateInit(&stream, 1) != Z_OK) throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&stream); }
};

// Defined here, where Deflater is complete: the unique_ptr needs the whole type to delete it.
KittyEncoder::KittyEncoder() = default;
KittyEncoder::~KittyEncoder() = default;

void KittyEncoder::append(std::string& out, const std::string& control,
                          const std::vector<std::uint8_t>& image, int width,
                          const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;
    // The bounds are inclusive, so 8 x 8 pixels still go raw and 9 x 8 are compressed.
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
        // A small raw image may have left the buffer short or it may be empty, and doubling an
        // empty one below would never make room.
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
                // An ordinary row is done once zlib has taken it in, though its output may still
                // be held back. The last row has to go on until Z_STREAM_END, since output can
                // remain after the input is used up.
                if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0) break;
                if (z.avail_out == 0) {
                    // Out of room: twice the room, the written part kept.
                    const std::size_t done = packed_.size();
                    // Growing can move the buffer, so next_out is set again: a full 4096 becomes
                    // 8192, and writing goes on at 4096.
                    packed_.resize(done * 2);
                    z.next_out = packed_.data() + done;
                    z.avail_out = static_cast<uInt>(packed_.size() - done);
                }
            }
        }
        packedSize = packed_.size() - z.avail_out;
    }
    std::string keys = raw ? ",f=24,s=" : ",f=24,o=z,s=";
    appendDecimal(keys, w);
    keys += ",v=";
    appendDecimal(keys, h);
    appendPayload(out, control, keys, packedSize);
}

void KittyEncoder::appendPayload(std::string& out, const std::string& control,
                                 const std::string& keys, std::size_t size) {
    // The payload goes in chunks of at most 4096 base64 bytes (3072 bytes of
    // data); the keys go with the first, and only a payload in several
    // chunks says which is the last.
    constexpr std::size_t kChunkData = 3072;
    const bool chunked = size > kChunkData;
    // The test for start 0 lets an empty payload still send its one command.
    for (std::size_t start = 0; start < size || start == 0; start += kChunkData) {
        out += kKittyStart;
        if (start == 0) {
            out += control;
            out += keys;
            if (chunked) out += ',';
        }
        // m=1 says that more follows: 7000 bytes go as 3072 and 3072 with m=1, then 856 with m=0.
        if (chunked) out += start + kChunkData < size ? "m=1" : "m=0";
        out += ';';
        // 3072 divides by 3, so padding can appear only in the last chunk.
        appendBase64(out, packed_.data() + start, std::min(kChunkData, size - start));
        out += kStringTerminator;
        if (size == 0) break;
    }
}

void KittyEncoder::appendChanges(std::string& out, const std::string& control,
                                 const std::vector<std::uint8_t>& image, int width,
                                 const std::vector<ImageRectangle>& changed,
                                 const std::array<Rgb, 256>& palette) {
    if (changed.empty()) return;
    byTop_ = changed;
    std::stable_sort(
        byTop_.begin(), byTop_.end(),
        [](const ImageRectangle& a, const ImageRectangle& b) { return a.top < b.top; });
    // The first by top already has the smallest top, so the loop needs only the other three sides.
    ImageRectangle bounds = byTop_.front();
    for (const ImageRectangle& r : byTop_) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    const int boundsWidth = bounds.right - bounds.left + 1;
    // RGBA, row after row: the rectangles opaque, the rest transparent
    // zeros. Kitty (0.26) shows no frame edit sent in several chunks, so
    // the rows go in bands of one chunk each, a command a band.
    const std::size_t rowBytes = static_cast<std::size_t>(boundsWidth) * 4;
    // The pixel above lies rowBytes back in the stream, and deflate reaches back at most 32768
    // bytes: 8192 pixels of 4.
    const bool above = rowBytes <= 32768;  // the pixel above within a deflate window
    RunDeflater deflater(packed_);
    int bandTop = bounds.top;
    auto endBand = [&](int bottom) {
        // The order matters: finish completes the data in packed_, appendPayload reads it, and
        // only then may restart begin the next band.
        deflater.finish();
        std::string keys = ",x=";
        appendDecimal(keys, bounds.left);
        keys += ",y=";
        appendDecimal(keys, bandTop);
        keys += ",f=32,o=z,s=";
        appendDecimal(keys, boundsWidth);
        keys += ",v=";
        appendDecimal(keys, bottom - bandTop + 1);
        appendPayload(out, control, keys, packed_.size());
        deflater.restart();
        bandTop = bottom + 1;
    };
    // One row: the rectangles across it opaque, the rest transparent.
    auto encodeRow = [&](int y) {
        const std::uint8_t* row = image.data() + static_cast<std::size_t>(y) * width;
        // x is the first column not yet written. Each row must fill the bounds exactly, as the
        // command states their width.
        int x = bounds.left;
        for (const ImageRectangle& r : active_) {
            // Overlapping rectangles are written once: after one that ends at 11, x is 12, so one
            // from 8 to 15 starts at 12 and one from 6 to 9 is skipped.
            const int from = std::max(x, r.left);
            if (from > r.right) continue;
            deflater.zeros(static_cast<std::size_t>(from - x) * 4);
            const int count = r.right + 1 - from;
            span_.resize(static_cast<std::size_t>(count) * 4);
            for (int i = 0; i < count; ++i) {
                const Rgb& c = palette[row[from + i]];
                unsigned char* p = span_.data() + static_cast<std::size_t>(i) * 4;
                p[0] = widenComponent(c.red);
                p[1] = widenComponent(c.green);
                p[2] = widenComponent(c.blue);
                p[3] = 255;
            }
            // Within the rectangle, runs of pixels as the one above (which
            // the band's stream holds opaque) or as the one before, else
            // literals.
            const std::uint8_t* up = y > r.top && y > bandTop && above ? row - width : nullptr;
            int i = 0;
            while (i < count) {
                const unsigned char* at = span_.data() + static_cast<std::size_t>(i) * 4;
                int k = 0;
                if (up) {
                    while (i + k < count && row[from + i + k] == up[from + i + k]) ++k;
                }
                if (k > 0) {
                    deflater.repeat(rowBytes, at, static_cast<std::size_t>(k) * 4);
                    i += k;
                    continue;
                }
                while (i > 0 && i + k < count && row[from + i + k] == row[from + i - 1]) ++k;
                if (k > 0) {
                    // A distance of 4 repeats the pixel just written. With no row above to copy,
                    // four equal pixels go as one literal and a repeat of 12 bytes; the first
                    // can't repeat, as what lies before it is outside this span.
                    deflater.repeat(4, at, static_cast<std::size_t>(k) * 4);
                    i += k;
                    continue;
                }
                deflater.literals(at, 4);
                ++i;
            }
            x = r.right + 1;
        }
        deflater.zeros(static_cast<std::size_t>(bounds.right + 1 - x) * 4);
    };
    std::size_t next = 0;  // the first rectangle not yet reached
    active_.clear();
    for (int y = bounds.top; y <= bounds.bottom; ++y) {
        std::erase_if(active_, [y](const ImageRectangle& r) { return r.bottom < y; });
        bool added = false;
        for (; next < byTop_.size() && byTop_[next].top <= y; ++next) {
            active_.push_back(byTop_[next]);
            added = true;
        }
        // encodeRow only moves right, so it needs the rectangles by their left side. Removing some
        // keeps that order; adding may not.
        if (added) {
            std::sort(
                active_.begin(), active_.end(),
                [](const ImageRectangle& a, const ImageRectangle& b) { return a.left < b.left; });
        }
        // A row that takes the band past one chunk goes to the next band.
        const RunDeflater::Mark before = deflater.mark();
        encodeRow(y);
        // The first row of a band stays whatever its size, as there is no earlier row to end the
        // band with.
        if (y > bandTop && deflater.bytesWhenFinished() > kKittyBandBytes) {
            deflater.backTo(before);
            endBand(y - 1);
            // Encoded anew rather than carried over, because its repeats may point into the band
            // just sent. bandTop is now y, so this time it copies nothing from the row above.
            encodeRow(y);
        }
        if (y == bounds.bottom) endBand(y);
    }
}

}  // namespace starfield
