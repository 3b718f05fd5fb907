/*
 * Turns a rectangle of palette indexes into one sixel image. SixelEncoder::append walks it in
 * bands of six rows and feeds each column or span to the ColourLine of its colour, which
 * run-length codes it through appendSixelRun. When a band ends its lines are joined in body_ and
 * reset for the next. The opening must name the colours used, which are known only after the last
 * band, so body_ is held back and appended after it.
 */
#include "display/terminal/render/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "display/terminal/render/terminal_sequences.h"

namespace starfield {

// `!4x` is three bytes against four written out, while three repeats cost the same either way, so
// runs are coded from 4 on. A count of 0 adds nothing; it must not be negative.
void appendSixelRun(std::string& out, char sixel, int count) {
    if (count >= 4) {
        char run[2 + kMostDecimalBytes];
        char* at = run;
        *at++ = '!';
        at = writeDecimal(at, count);
        *at++ = sixel;
        out.append(run, at);
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

namespace {

// The rows a sixel paints (a table: no popcount instruction is assumed).
constexpr std::array<std::uint8_t, 64> kRowsOf = [] {
    std::array<std::uint8_t, 64> rows{};
    for (unsigned bits = 0; bits < 64; ++bits)
        rows[bits] = static_cast<std::uint8_t>(std::popcount(bits));
    return rows;
}();

// Sixel colours are percentages; adding 127 rounds to the nearest, so a widened 170 gives 17127 /
// 255 = 67 and 255 gives 100.
int percent(std::uint8_t dac) { return (widenComponent(dac) * 100 + 127) / 255; }

}  // namespace

// Registers carry the palette's own indexes, so the `#` numbers in the bands need no translation.
void appendSixelOpening(std::string& out, int width, int height, const std::array<bool, 256>& uses,
                        const std::array<Rgb, 256>& palette) {
    // Every pixel is painted.
    out += kSixelStart;
    out += "\"1;1;";
    appendDecimal(out, width);
    out += ';';
    appendDecimal(out, height);
    for (int c = 0; c < 256; ++c) {
        if (!uses[static_cast<std::size_t>(c)]) continue;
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
}

// A run is written only when a different sixel follows it, so the last one stays pending until
// finish.
void SixelEncoder::ColourLine::extend(char c, int n) {
    if (count > 0 && c == sixel) {
        count += n;
        return;
    }
    if (count > 0) appendSixelRun(text, sixel, count);
    sixel = c;
    count = n;
}

// Calls must come from left to right without overlap. Columns skipped since `last` become `?`, the
// sixel that paints nothing: a first call with from = 3 puts three of them ahead. Bits 5 then give
// '?' + 5 = 'D'.
void SixelEncoder::ColourLine::add(int from, int to, unsigned bits) {
    if (from > last + 1) extend('?', from - last - 1);
    extend(static_cast<char>('?' + bits), to - from);
    last = to - 1;
}

void SixelEncoder::ColourLine::finish() {
    if (count > 0) appendSixelRun(text, sixel, count);
    count = 0;
}

// `right` and `bottom` are inclusive. The rectangle must hold at least one pixel, since the first
// one is read to start a span and every band needs a base colour.
void SixelEncoder::append(std::string& out, const std::vector<std::uint8_t>& image, int width,
                          const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    // Each band is scanned once: every colour's line grows at the same time.
    std::array<bool, 256> used{};
    inBand_.clear();
    body_.clear();
    for (int band = r.top; band <= r.bottom; band += 6) {
        // The last band may be short: 8 rows make bands of 6 and 2, and `full` is then 3 instead
        // of 63.
        const int rows = std::min(6, r.bottom - band + 1);
        const std::uint8_t* row[6];
        for (int dy = 0; dy < rows; ++dy) {
            row[dy] = image.data() + static_cast<std::size_t>(band + dy) * width + r.left;
        }
        const unsigned full = (1u << rows) - 1;
        // Columns of one colour come in spans (most of a star field is black
        // spans), eight columns at a time where they can; others one by one.
        std::uint8_t spanColour = row[0][0];
        int spanStart = 0;
        // `bits` is never 0, so a colour's pixel count is 0 only before its first take in the
        // band, which lists it in inBand_ exactly once.
        auto take = [&](std::uint8_t c, int from, int to, unsigned bits) {
            ColourLine& line = lines_[c];
            if (line.pixels == 0) inBand_.push_back(c);
            line.pixels += kRowsOf[bits] * (to - from);
            line.add(from, to, bits);
        };
        const std::uint64_t eightOf = 0x0101010101010101ull;
        for (int x = 0; x < w;) {
            if (x + 8 <= w) {
                // The product repeats the colour in all eight bytes, so after the XOR a byte is 0
                // just where the pixel matches.
                const std::uint64_t want = spanColour * eightOf;
                std::uint64_t differs = 0;  // a byte a column: not all of it in spanColour
                for (int dy = 0; dy < rows; ++dy) {
                    std::uint64_t eight;
                    std::memcpy(&eight, row[dy] + x, sizeof eight);
                    differs |= eight ^ want;
                }
                if (differs == 0) {
                    x += 8;
                    continue;
                }
                // Straight to the first column that differs.
                if constexpr (std::endian::native == std::endian::little) {
                    // The lowest byte is the leftmost column here: a lowest set bit of 19 means
                    // that two columns still match. Other byte orders go on column by column from
                    // x.
                    x += std::countr_zero(differs) / 8;
                }
            }
            // The column's colours (at most six) and the rows each takes.
            std::uint8_t colour[6];
            unsigned bits[6];
            int found = 0;
            for (int dy = 0; dy < rows; ++dy) {
                const std::uint8_t c = row[dy][x];
                int k = 0;
                while (k < found && colour[k] != c) ++k;
                if (k == found) {
                    colour[found] = c;
                    bits[found++] = 0;
                }
                // Bit 0 is the top row: a column A A B A A A gives A the bits 59 and B the bits 4.
                bits[k] |= 1u << dy;
            }
            if (found == 1 && colour[0] == spanColour) {
                ++x;
                continue;
            }
            // The pending span must be taken before this column, or its colour's line would go
            // backwards. It is empty when x is still spanStart.
            if (x > spanStart) take(spanColour, spanStart, x, full);
            if (found == 1) {
                spanColour = colour[0];
                spanStart = x++;
                continue;
            }
            // A mixed column belongs to no span: the next one starts after it and keeps spanColour
            // as its guess.
            for (int k = 0; k < found; ++k) take(colour[k], x, x + 1, bits[k]);
            spanStart = ++x;
        }
        if (w > spanStart) take(spanColour, spanStart, w, full);
        // The band's commonest colour goes first as one solid run; the others
        // paint over it, so it never breaks around them.
        std::sort(inBand_.begin(), inBand_.end());
        // With the list sorted and a strict comparison, the lowest index wins a tie.
        std::uint8_t base = inBand_.front();
        for (const std::uint8_t c : inBand_) {
            if (lines_[c].pixels > lines_[base].pixels) base = c;
        }
        body_ += '#';
        appendDecimal(body_, base);
        appendSixelRun(body_, static_cast<char>('?' + full), w);
        // `$` returns to the band's left edge. Rows a colour leaves unset keep the base beneath
        // them, as the image starts with P2 = 1. The base's own line is dropped unwritten, but is
        // reset like the others.
        for (const std::uint8_t c : inBand_) {
            ColourLine& line = lines_[c];
            used[c] = true;
            if (c != base) {
                line.finish();
                body_ += "$#";
                appendDecimal(body_, c);
                body_ += line.text;
            }
            line.text.clear();
            line.last = -1;
            line.count = 0;
            line.pixels = 0;
        }
        inBand_.clear();
        if (band + 6 <= r.bottom) body_ += '-';
    }
    appendSixelOpening(out, w, r.bottom - r.top + 1, used, palette);
    out += body_;
    out += kStringTerminator;
}

}  // namespace starfield
