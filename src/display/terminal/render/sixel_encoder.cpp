#include "display/terminal/render/sixel_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

namespace {

// One colour's sixels along a band, built column by column: the run being
// extended and the text of the runs before it.
struct ColourLine {
    std::string text;
    int last = -1;  // the last column with a sixel of this colour
    int count = 0;  // of `sixel` in the run being extended
    char sixel = 0;
    int pixels = 0;  // of this colour in the band

    void extend(char c, int n) {
        if (count > 0 && c == sixel) {
            count += n;
            return;
        }
        if (count > 0) appendRun(text, sixel, count);
        sixel = c;
        count = n;
    }
    // The columns [from, to) with the same sixel.
    void add(int from, int to, unsigned bits) {
        if (from > last + 1) extend('?', from - last - 1);
        extend(static_cast<char>('?' + bits), to - from);
        last = to - 1;
    }
    void finish() {
        if (count > 0) appendRun(text, sixel, count);
        count = 0;
    }
};

}  // namespace

void appendSixel(std::string& out, const std::vector<std::uint8_t>& image, int width,
                 const ImageRectangle& r, const std::array<Rgb, 256>& palette) {
    const int w = r.right - r.left + 1;
    // Each band is scanned once: every colour's line grows at the same time.
    std::array<ColourLine, 256> lines;
    std::array<bool, 256> used{};
    std::vector<std::uint8_t> inBand;  // the colours of this band
    inBand.reserve(256);
    std::string body;
    for (int band = r.top; band <= r.bottom; band += 6) {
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
        auto take = [&](std::uint8_t c, int from, int to, unsigned bits) {
            ColourLine& line = lines[c];
            if (line.pixels == 0) inBand.push_back(c);
            line.pixels += std::popcount(bits) * (to - from);
            line.add(from, to, bits);
        };
        const std::uint64_t eightOf = 0x0101010101010101ull;
        for (int x = 0; x < w;) {
            if (x + 8 <= w) {
                const std::uint64_t want = spanColour * eightOf;
                bool same = true;
                for (int dy = 0; dy < rows && same; ++dy) {
                    std::uint64_t eight;
                    std::memcpy(&eight, row[dy] + x, sizeof eight);
                    same = eight == want;
                }
                if (same) {
                    x += 8;
                    continue;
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
                bits[k] |= 1u << dy;
            }
            if (found == 1 && colour[0] == spanColour) {
                ++x;
                continue;
            }
            if (x > spanStart) take(spanColour, spanStart, x, full);
            if (found == 1) {
                spanColour = colour[0];
                spanStart = x++;
                continue;
            }
            for (int k = 0; k < found; ++k) take(colour[k], x, x + 1, bits[k]);
            spanStart = ++x;
        }
        if (w > spanStart) take(spanColour, spanStart, w, full);
        // The band's commonest colour goes first as one solid run; the others
        // paint over it, so it never breaks around them.
        std::sort(inBand.begin(), inBand.end());
        std::uint8_t base = inBand.front();
        for (const std::uint8_t c : inBand) {
            if (lines[c].pixels > lines[base].pixels) base = c;
        }
        body += '#';
        appendDecimal(body, base);
        appendRun(body, static_cast<char>('?' + full), w);
        for (const std::uint8_t c : inBand) {
            ColourLine& line = lines[c];
            used[c] = true;
            if (c != base) {
                line.finish();
                body += "$#";
                appendDecimal(body, c);
                body += line.text;
            }
            line.text.clear();
            line.last = -1;
            line.count = 0;
            line.pixels = 0;
        }
        inBand.clear();
        if (band + 6 <= r.bottom) body += '-';
    }
    // Every pixel is painted.
    out += kSixelStart;
    out += "\"1;1;";
    appendDecimal(out, w);
    out += ';';
    appendDecimal(out, r.bottom - r.top + 1);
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
    out += body;
    out += kStringTerminator;
}

}  // namespace starfield
