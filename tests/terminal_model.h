/*
 * Bytes enter through feed, which takes one control sequence or character at a time and is told by
 * each step where the next one begins. Text lands in the cell grid at the cursor in the current
 * colours, while CSI sequences move the cursor, clear the grid or set those colours. A sixel
 * string is decoded into register numbers and copied into a pixel array from the cursor's cell.
 * Cursor, colours and pending wrap last from one feed to the next, but a half-read sequence does
 * not, so each sequence must arrive whole in one call.
 */
#pragma once
// A small model of a terminal for tests: it reads the escape bytes that the
// terminal display writes and keeps the cell grid they leave, so that tests
// can look at what a person would see. It knows cursor moves, SGR colours,
// erase, UTF-8 text and synchronized-output brackets. Sixel images are
// decoded and painted into the terminal's pixels (given its cell size), so
// that pictures compare as pixels; sixel and kitty images are also kept as
// their raw control strings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/render/cell_picture.h"

namespace starfield {

// A sixel image decoded into register numbers (-1: not painted). Its pixels
// are as many rows as its bands paint, which may be more than it declares.
struct SixelImage {
    int width = 0, height = 0;  // as declared
    // Starts at the declared height and only grows. With 8 rows declared, a second band that sets
    // its lowest bit row paints y = 6 + 5 = 11, which makes this 12.
    int paintedHeight = 0;
    std::vector<int> pixels;               // width x paintedHeight
    std::map<int, std::string> registers;  // "r;g;b" in percent

    // Unchecked: x must be below width and y below paintedHeight, not just below height.
    int at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Accepts one fixed form of header. A mismatch is recorded as a test failure, but decoding goes
// on, since EXPECT_EQ does not return.
inline SixelImage decodeSixel(const std::string& s) {
    SixelImage image;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.substr(0, i + 1), "\x1bP0;1;0q");
    ++i;
    // Reads digits from i and leaves i on the first byte that is not one; gives 0 when there are
    // none.
    auto number = [&] {
        int v = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            v = v * 10 + (s[i++] - '0');
        return v;
    };
    EXPECT_EQ(s.substr(i, 5), "\"1;1;");
    i += 5;
    image.width = number();
    ++i;
    image.height = number();
    image.paintedHeight = image.height;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, -1);
    int x = 0, band = 0, colour = 0;
    while (i < s.size() && s[i] != '\x1b') {
        const char c = s[i];
        // A definition also selects its register: "#3;2;100;0;0" stores "100;0;0" under 3 and
        // paints with 3 from then on, while a bare "#3" only selects.
        if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') {
                i += 3;  // ";2;"
                std::string rgb;
                while (s[i] == ';' || std::isdigit(static_cast<unsigned char>(s[i]))) rgb += s[i++];
                image.registers[colour] = rgb;
            }
            continue;
        }
        // A repeat count only prefixes the byte that follows it, so "!5~" and a plain "~" share
        // the code below, with 5 and 1 columns.
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
        }
        const char d = s[i++];
        // Going back to the left within the same band lets another colour add its pixels to the
        // same six rows.
        if (d == '$') {
            x = 0;
        } else if (d == '-') {
            x = 0;
            band += 6;
        } else if (d >= '?' && d <= '~') {
            // The byte less '?' is a mask of six rows, lowest bit on top: 'A' gives 2, so only row
            // band + 1 is painted. '?' itself paints nothing but still moves x on.
            for (int k = 0; k < repeat; ++k, ++x) {
                for (int bit = 0; bit < 6; ++bit) {
                    if (!((d - '?') >> bit & 1)) continue;
                    const int y = band + bit;
                    // Without this check the pixel would land at the start of the next row.
                    if (x >= image.width) {
                        ADD_FAILURE() << "sixel past the declared width at " << x;
                        continue;
                    }
                    // The width stays the same, so growing at the end leaves the rows already
                    // painted in place.
                    if (y >= image.paintedHeight) {
                        image.paintedHeight = y + 1;
                        image.pixels.resize(static_cast<std::size_t>(image.width) * (y + 1), -1);
                    }
                    image.pixels[static_cast<std::size_t>(y) * image.width + x] = colour;
                }
            }
        } else {
            ADD_FAILURE() << "sixel byte " << int(d);
        }
    }
    return image;
}

// An empty colour string stands for the terminal's own colour, as at the start and after SGR 0.
struct ModelCell {
    std::uint32_t glyph = ' ';
    // Colours as the SGR gave them: "2;r;g;b", "5;n" or "n" for the 16 colours.
    std::string foreground;
    std::string background;
};

class TerminalModel {
public:
    // With a cell size in pixels, sixel images are painted into `pixels`.
    TerminalModel(int columns, int rows, int cellWidthPx = 0, int cellHeightPx = 0)
        : columns_(columns),
          rows_(rows),
          cells_(static_cast<std::size_t>(columns) * rows),
          cellWidthPx_(cellWidthPx),
          cellHeightPx_(cellHeightPx),
          pixels(static_cast<std::size_t>(columns * cellWidthPx) * rows * cellHeightPx, -1) {}

    // No increment here: step returns an index beyond the one it was given, and possibly beyond
    // the end when a character is cut short.
    void feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) i = step(bytes, i);
    }

    // Counts from zero, unlike the positions in the cursor sequences.
    const ModelCell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>(row) * columns_ + column];
    }
    // The glyphs of a row as UTF-8.
    std::string rowText(int row) const {
        std::string text;
        for (int c = 0; c < columns_; ++c) appendUtf8(text, at(row, c).glyph);
        return text;
    }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    int pixelWidth() const { return columns_ * cellWidthPx_; }
    int pixelHeight() const { return rows_ * cellHeightPx_; }
    // Needs a cell size; without one pixels is empty.
    int pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * pixelWidth() + x]; }

    std::vector<std::string> images;  // DCS and APC strings, whole
    int synchronizedBegins = 0;
    int synchronizedEnds = 0;
    int unknownSequences = 0;
    int cursorRow = 0;
    int cursorColumn = 0;

private:
    std::size_t step(std::string_view b, std::size_t i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (c == 0x1b && i + 1 < b.size()) {
            const char kind = b[i + 1];
            if (kind == '[') return csi(b, i + 2);
            if (kind == 'P' || kind == '_') {
                // Without a terminator the string takes all the rest of this feed.
                const std::size_t end = b.find("\x1b\\", i);
                const std::size_t stop = end == std::string_view::npos ? b.size() : end + 2;
                images.emplace_back(b.substr(i, stop - i));
                if (kind == 'P' && cellWidthPx_ > 0) paintSixel(images.back());
                return stop;
            }
            // Both moves stop at the edge of the screen; nothing scrolls in this model.
            if (kind == 'D' && cursorRow < rows_ - 1) ++cursorRow;
            if (kind == 'M' && cursorRow > 0) --cursorRow;
            if (kind != 'D' && kind != 'M') ++unknownSequences;
            pendingWrap_ = false;
            return i + 2;
        }
        if (c == '\r') {
            cursorColumn = 0;
            pendingWrap_ = false;
            return i + 1;
        }
        // Moves down only and keeps the column; returning to the left takes a '\r'.
        if (c == '\n') {
            if (cursorRow < rows_ - 1) ++cursorRow;
            pendingWrap_ = false;
            return i + 1;
        }
        // The lead byte gives the length and the top bits, and each later byte adds six more. E2
        // 96 80 goes 0x2, 0x96, 0x2580.
        std::uint32_t cp = c;
        std::size_t length = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            length = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            length = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            length = 2;
        }
        for (std::size_t k = 1; k < length && i + k < b.size(); ++k) {
            cp = cp << 6 | (static_cast<unsigned char>(b[i + k]) & 0x3F);
        }
        put(cp);
        return i + length;
    }

    // The wrap is put off: on 80 columns the 80th glyph leaves the cursor in column 79, and only
    // the 81st moves to the next row. So a full last row can be written without disturbing
    // anything. Every glyph takes one cell.
    void put(std::uint32_t glyph) {
        if (pendingWrap_) {
            cursorColumn = 0;
            if (cursorRow < rows_ - 1) ++cursorRow;
            pendingWrap_ = false;
        }
        ModelCell& cell = cells_[static_cast<std::size_t>(cursorRow) * columns_ + cursorColumn];
        cell = {glyph, foreground_, background_};
        if (cursorColumn == columns_ - 1) {
            pendingWrap_ = true;
        } else {
            ++cursorColumn;
        }
    }

    std::size_t csi(std::string_view b, std::size_t i) {
        std::string parameters;
        while (i < b.size() && (b[i] < 0x40 || b[i] > 0x7E)) parameters += b[i++];
        // Input ended before the final byte, so nothing is applied.
        if (i >= b.size()) return i;
        const char final = b[i];
        std::vector<int> p;
        // Private parameters are not split, because std::stoi would throw on the '?'.
        if (parameters.empty() || parameters[0] != '?') {
            std::size_t at = 0;
            // The <= lets an empty last parameter count as 0. "1;;3" gives 1, 0, 3 and an empty
            // string gives a single 0, which is how a bare "m" reaches sgr as a reset.
            while (at <= parameters.size()) {
                const std::size_t next = std::min(parameters.find(';', at), parameters.size());
                p.push_back(next > at ? std::stoi(std::string(parameters.substr(at, next - at)))
                                      : 0);
                at = next + 1;
            }
        }
        // Zero means the same as absent, so both take the fallback.
        auto arg = [&](std::size_t k, int fallback) {
            return k < p.size() && p[k] != 0 ? p[k] : fallback;
        };
        pendingWrap_ = false;
        if (parameters == "?2026") {
            if (final == 'h') ++synchronizedBegins;
            if (final == 'l') ++synchronizedEnds;
        } else if (final == 'H') {
            // From one-based to zero-based, held inside the grid because put indexes cells_
            // unchecked. On 25 rows "30;5" gives row 24, column 4.
            cursorRow = std::min(arg(0, 1), rows_) - 1;
            cursorColumn = std::min(arg(1, 1), columns_) - 1;
        } else if (final == 'C') {
            cursorColumn = std::min(cursorColumn + arg(0, 1), columns_ - 1);
        } else if (final == 'D') {
            cursorColumn = std::max(cursorColumn - arg(0, 1), 0);
        } else if (final == 'G') {
            cursorColumn = std::min(arg(0, 1), columns_) - 1;
        } else if (final == 'B') {
            cursorRow = std::min(cursorRow + arg(0, 1), rows_ - 1);
        } else if (final == 'A') {
            cursorRow = std::max(cursorRow - arg(0, 1), 0);
        } else if (final == 'J' && arg(0, 0) == 2) {
            // Blanks take the current background, so the colours set before a clear matter. The
            // cursor stays where it is.
            for (ModelCell& cell : cells_) cell = {' ', foreground_, background_};
        } else if (final == 'm') {
            sgr(p);
        } else {
            ++unknownSequences;
        }
        return i + 1;
    }

    void sgr(const std::vector<int>& p) {
        for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0) {
                foreground_.clear();
                background_.clear();
            } else if (v == 38 || v == 48) {
                std::string& target = v == 38 ? foreground_ : background_;
                if (k + 1 < p.size() && p[k + 1] == 5 && k + 2 < p.size()) {
                    target = "5;" + std::to_string(p[k + 2]);
                    // Steps over the colour's own parameters, which would otherwise be read as SGR
                    // codes; the loop's ++k passes the last one.
                    k += 2;
                } else if (k + 4 < p.size() && p[k + 1] == 2) {
                    target = "2;" + std::to_string(p[k + 2]) + ";" + std::to_string(p[k + 3]) +
                             ";" + std::to_string(p[k + 4]);
                    k += 4;
                }
            } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
                // Bright colours follow the first eight: 31 gives "1" and 91 gives "9".
                foreground_ = std::to_string(v < 90 ? v - 30 : v - 90 + 8);
            } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
                background_ = std::to_string(v < 100 ? v - 40 : v - 100 + 8);
            } else {
                ++unknownSequences;
            }
        }
    }

    // At the cursor cell's top-left corner; what falls off the screen is lost.
    void paintSixel(const std::string& text) {
        const SixelImage image = decodeSixel(text);
        // With cells of 8 x 16 pixels, a cursor at row 2, column 3 puts the image at x 24, y 32.
        const int left = cursorColumn * cellWidthPx_;
        const int top = cursorRow * cellHeightPx_;
        for (int y = 0; y < image.paintedHeight && top + y < pixelHeight(); ++y) {
            for (int x = 0; x < image.width && left + x < pixelWidth(); ++x) {
                const int p = image.at(x, y);
                // Unpainted pixels let what was there before show through.
                if (p >= 0) pixels[static_cast<std::size_t>(top + y) * pixelWidth() + left + x] = p;
            }
        }
    }

    int columns_;
    int rows_;
    std::vector<ModelCell> cells_;
    int cellWidthPx_;
    int cellHeightPx_;

public:
    // The numbers mean something only with the register definitions of the image that painted
    // them, which are not kept here.
    std::vector<int> pixels;  // register numbers, -1: never painted

private:
    // The current SGR colours, given to each glyph put and to the cells of a clear.
    std::string foreground_;
    std::string background_;
    bool pendingWrap_ = false;
};

}  // namespace starfield
