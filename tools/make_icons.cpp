// Build-time tool: the program's icons, drawn from a picture the program
// itself recorded (an indexed 320 x 200 PNG frame of the star field).
//
// usage: make_icons FRAME.png OUTDIR SIZE...
//        make_icons FRAME.png --embed FILE.cpp SIZE
// writes OUTDIR/SIZExSIZE/apps/starfield.png for each size: a black tile
// with rounded corners holding the stars of a square part of the frame, each
// star a dot in its own palette colour, the brighter layers larger. With
// --embed it writes the icon of one size as C++ instead, the pixels the
// window display gives its window (display/window/window_icon.h), so that
// the window's icon is the menu's.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace starfield {
namespace {

struct Rgb {
    unsigned char r, g, b;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> index;  // one palette index a pixel
    std::vector<Rgb> palette;
};

struct Star {
    double x, y;  // centre, in screen columns and rows
    Rgb colour;
    double brightness;  // 0 to 1
};

[[noreturn]] void fail(const std::string &why) {
    std::fprintf(stderr, "make_icons: %s\n", why.c_str());
    std::exit(1);
}

Frame readFrame(const char *path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        fail(std::string(path) + ": " + image.message);
    if (!(image.format & PNG_FORMAT_FLAG_COLORMAP)) fail(std::string(path) + " is not indexed");
    Frame frame;
    frame.width = static_cast<int>(image.width);
    frame.height = static_cast<int>(image.height);
    frame.index.resize(PNG_IMAGE_SIZE(image));
    std::vector<unsigned char> colourMap(PNG_IMAGE_COLORMAP_SIZE(image));
    image.format = PNG_FORMAT_RGB_COLORMAP;
    if (!png_image_finish_read(&image, nullptr, frame.index.data(), 0, colourMap.data())) {
        fail(std::string(path) + ": " + image.message);
    }
    for (std::size_t i = 0; i + 2 < colourMap.size(); i += 3) {
        frame.palette.push_back({colourMap[i], colourMap[i + 1], colourMap[i + 2]});
    }
    return frame;
}

// The lit pixels of a square part of the screen, centred. The screen's
// pixels are 1.2 times as tall as wide (320 x 200 shown at 4:3), so a square
// on view is `columns` wide and columns / 1.2 rows high.
std::vector<Star> starsIn(const Frame &frame, int columns, double &rows) {
    columns = std::min(columns, frame.width);
    rows = std::min(columns / 1.2, static_cast<double>(frame.height));
    const int left = (frame.width - columns) / 2;
    const int top = (frame.height - static_cast<int>(rows)) / 2;
    std::vector<Star> stars;
    for (int y = top; y < top + static_cast<int>(rows); ++y) {
        for (int x = left; x < left + columns; ++x) {
            const unsigned char i = frame.index[static_cast<std::size_t>(y) * frame.width + x];
            if (i >= frame.palette.size()) continue;
            const Rgb c = frame.palette[i];
            const double brightness = (c.r * 0.299 + c.g * 0.587 + c.b * 0.114) / 255.0;
            if (brightness < 0.05) continue;
            stars.push_back({x - left + 0.5, y - top + 0.5, c, brightness});
        }
    }
    return stars;
}

// How much of the icon's square a size shows: few stars at the smallest
// sizes, so that each stays a dot of its own; all the rows at the largest.
int columnsFor(int size) { return std::clamp(static_cast<int>(size * 2.5), 40, 240); }

// Coverage of a pixel by the tile with rounded corners, 4 x 4 samples.
double tileCoverage(int px, int py, int size) {
    const double radius = size / 6.0;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            const double x = px + (sx + 0.5) / 4, y = py + (sy + 0.5) / 4;
            const double cx = std::clamp(x, radius, size - radius);
            const double cy = std::clamp(y, radius, size - radius);
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) ++inside;
        }
    }
    return inside / 16.0;
}

// The icon of one size, RGBA, row by row.
std::vector<unsigned char> drawIcon(const Frame &frame, int size) {
    double rows = 0;
    const int columns = columnsFor(size);
    const std::vector<Star> stars = starsIn(frame, columns, rows);
    const double xScale = static_cast<double>(size) / columns, yScale = size / rows;
    // Each star a square of whole pixels, as the window shows its pixels:
    // one pixel at the small sizes, growing with the size, the dimmer layers
    // smaller; the brightest star wins where two meet.
    const Rgb background = frame.palette.empty() ? Rgb{0, 0, 0} : frame.palette[0];
    std::vector<Rgb> pixels(static_cast<std::size_t>(size) * size, background);
    auto brightness = [](Rgb c) { return c.r * 299 + c.g * 587 + c.b * 114; };
    for (const Star &star : stars) {
        const int side = std::max(
            1, static_cast<int>(std::lround(size / 40.0 * (0.55 + 0.45 * star.brightness))));
        const int left = static_cast<int>(std::lround(star.x * xScale - side / 2.0));
        const int top = static_cast<int>(std::lround(star.y * yScale - side / 2.0));
        for (int y = std::max(0, top); y < std::min(size, top + side); ++y) {
            for (int x = std::max(0, left); x < std::min(size, left + side); ++x) {
                Rgb &p = pixels[static_cast<std::size_t>(y) * size + x];
                if (brightness(star.colour) > brightness(p)) p = star.colour;
            }
        }
    }
    std::vector<unsigned char> rgba;
    rgba.reserve(pixels.size() * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgb p = pixels[static_cast<std::size_t>(y) * size + x];
            rgba.insert(rgba.end(),
                        {p.r, p.g, p.b,
                         static_cast<unsigned char>(std::lround(tileCoverage(x, y, size) * 255))});
        }
    }
    return rgba;
}

void writeIcon(const Frame &frame, int size, const std::filesystem::path &file) {
    const std::vector<unsigned char> rgba = drawIcon(frame, size);
    std::filesystem::create_directories(file.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, file.c_str(), 0, rgba.data(), 0, nullptr)) {
        fail(file.string() + ": " + image.message);
    }
}

void writeEmbeddedIcon(const Frame &frame, int size, const std::filesystem::path &file) {
    const std::vector<unsigned char> rgba = drawIcon(frame, size);
    std::FILE *out = std::fopen(file.c_str(), "w");
    if (!out) fail(file.string() + ": cannot be written");
    std::fprintf(out,
                 "// Made at build time by tools/make_icons.cpp from a picture the program\n"
                 "// recorded: the menu's icon at %d x %d, for the window.\n"
                 "#include \"display/window/window_icon.h\"\n\n"
                 "namespace starfield {\n\n"
                 "const int kWindowIconSize = %d;\n"
                 "const std::uint32_t kWindowIconPixels[%d * %d] = {",
                 size, size, size, size, size);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const unsigned long argb = static_cast<unsigned long>(rgba[i + 3]) << 24 |
                                   static_cast<unsigned long>(rgba[i]) << 16 |
                                   static_cast<unsigned long>(rgba[i + 1]) << 8 | rgba[i + 2];
        std::fprintf(out, "%s0x%08lx,", i % 32 == 0 ? "\n    " : " ", argb);
    }
    std::fprintf(out, "\n};\n\n}  // namespace starfield\n");
    if (std::fclose(out) != 0) fail(file.string() + ": cannot be written");
}

}  // namespace
}  // namespace starfield

int main(int argc, char **argv) {
    using namespace starfield;
    if (argc < 4) fail("usage: make_icons FRAME.png OUTDIR SIZE... | FRAME.png --embed FILE SIZE");
    const Frame frame = readFrame(argv[1]);
    if (std::string(argv[2]) == "--embed") {
        const int size = argc == 5 ? std::atoi(argv[4]) : 0;
        if (size < 8 || size > 256) fail("--embed needs a file and a size from 8 to 256");
        writeEmbeddedIcon(frame, size, argv[3]);
        return 0;
    }
    const std::filesystem::path out = argv[2];
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) fail(std::string("bad icon size '") + argv[i] + "'");
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        writeIcon(frame, size, out / folder / "apps" / "starfield.png");
    }
}
