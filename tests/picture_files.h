/*
 * Decodes a PNG into palette indices and a GIF into one full RGB screen per frame, for tests to
 * compare with what they expect. readPng owns the file handle and the buffers, while readPngInto
 * makes the libpng calls and reports success or failure. toRgb brings PNG indices into the same
 * three-byte layout as a GIF frame's screen, so the two can be compared directly. The readers
 * report failure through their read flag, which has to be checked before the other fields mean
 * anything.
 */
#pragma once
// Reads back what the recorders write, with libpng and giflib themselves,
// and makes scratch directories for them.
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace starfield {

// When read is false, the other fields hold their defaults. The palette is also empty for a
// picture that was read but has no palette chunk.
struct PngFile {
    bool read = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;  // as stored; pixels are unpacked to a byte each
    int colourType = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // one byte a pixel, rows back to back
};

namespace picture_files_detail {

// 307200 bytes, the size readPng gives the pixel buffer beforehand. A larger picture is refused,
// because growing the buffer is not possible once setjmp has been called.
constexpr std::size_t kMaxPixels = 640 * 480;

// Everything libpng may longjmp past lives in *out, sized before setjmp.
inline bool readPngInto(PngFile* out, std::FILE* file) {
    // With no handlers given, libpng's own error handler jumps back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) return false;
    // Returns 0 at first; an error in a later libpng call comes back here with another value.
    // Neither png nor info changes in between, so both are still valid to free.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == PNG_INFO_PLTE) {
        // The entries belong to libpng and go away with its read struct, so they are copied. The
        // target has 256 places, and resizing it down afterwards allocates nothing.
        const int kept = entries < 256 ? entries : 256;
        std::copy_n(palette, kept, out->palette.begin());
        out->palette.resize(static_cast<std::size_t>(kept));
    } else {
        out->palette.clear();
    }
    // Indices of fewer bits come one to a byte, as they are.
    if (out->bitDepth < 8) png_set_packing(png);
    // Applies the unpacking to the info, so the depth and row size asked for below describe the
    // rows as delivered.
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // Accepts only one byte a pixel. A 4-bit row of 640 pixels now takes 640 bytes and passes; an
    // 8-bit RGB row takes 1920 and is refused.
    if (png_get_bit_depth(png, info) != 8 || rowBytes != out->width ||
        static_cast<std::size_t>(out->width) * out->height > kMaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < out->height; ++y) {
        png_read_row(png, &out->pixels[static_cast<std::size_t>(y) * out->width], nullptr);
    }
    // Reads on to the end of the file, so damage after the pixels is an error too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height);
    return true;
}

}  // namespace picture_files_detail

inline PngFile readPng(const std::string& path) {
    PngFile png;
    png.palette.resize(256);
    png.pixels.resize(picture_files_detail::kMaxPixels);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return PngFile{};
    png.read = picture_files_detail::readPngInto(&png, file);
    std::fclose(file);
    // A fresh value drops whatever was filled in before the error.
    if (!png.read) return PngFile{};
    return png;
}

// Delays are in hundredths of a second. A transparent index of -1 means there is none, and
// ownPalette is false when the frame draws with the global palette.
struct GifFrame {
    int delayCs = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool ownPalette = false;
    int transparentIndex = -1;
    int disposal = DISPOSAL_UNSPECIFIED;
    std::vector<std::uint8_t> screen;  // the whole screen after this frame, as RGB
};

struct GifFile {
    bool read = false;
    bool gif89a = false;
    int width = 0;
    int height = 0;
    std::vector<GifColorType> globalPalette;
    bool loopsForEver = false;
    std::vector<GifFrame> frames;

    int totalCs() const {
        int total = 0;
        for (const auto& f : frames) total += f.delayCs;
        return total;
    }
};

// Every frame composed as a browser shows it: drawn over the screen that
// the frames before left, its transparent pixels showing what was there,
// then disposed of as it says (kept, cleared to the background, or the
// screen before it restored).
inline GifFile readGif(const std::string& path) {
    GifFile result;
    {
        std::ifstream in(path, std::ios::binary);
        // Zeroed, so a missing file or one shorter than six bytes does not match.
        char version[6] = {};
        in.read(version, 6);
        result.gif89a = std::string(version, 6) == "GIF89a";
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return result;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    if (gif->SColorMap) {
        result.globalPalette.assign(gif->SColorMap->Colors,
                                    gif->SColorMap->Colors + gif->SColorMap->ColorCount);
    }
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // Looks at blocks in pairs: the 11-byte name, then three bytes holding 1 and a 16-bit
        // repeat count. Only a count of zero means for ever.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
                next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 &&
                next.Bytes[2] == 0) {
                result.loopsForEver = true;
            }
        }
        // For a frame without a control block giflib fills in no delay and no transparent colour,
        // so the result needs no check.
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        GifFrame frame;
        frame.delayCs = control.DelayTime;
        const GifImageDesc& d = image.ImageDesc;
        frame.left = d.Left;
        frame.top = d.Top;
        frame.width = d.Width;
        frame.height = d.Height;
        frame.ownPalette = d.ColorMap != nullptr;
        frame.transparentIndex = control.TransparentColor;
        frame.disposal = control.DisposalMode;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // Kept for a frame that asks for the earlier screen to be restored.
        const std::vector<std::uint8_t> before = screen;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const int index = image.RasterBits[y * d.Width + x];
                if (index == control.TransparentColor) continue;
                if (index >= map->ColorCount) {  // no colour: not a valid GIF
                    DGifCloseFile(gif, &error);
                    return GifFile{};
                }
                const GifColorType c = map->Colors[index];
                // On a screen 320 wide, pixel (5, 1) of a frame at left 10, top 2 lands at (3 *
                // 320 + 15) * 3 = 2925.
                const std::size_t at =
                    (static_cast<std::size_t>(d.Top + y) * gif->SWidth + d.Left + x) * 3;
                screen[at] = c.Red;
                screen[at + 1] = c.Green;
                screen[at + 2] = c.Blue;
            }
        }
        // Taken before disposal, which affects only what the next frame is drawn over.
        frame.screen = screen;
        result.frames.push_back(std::move(frame));
        if (control.DisposalMode == DISPOSE_PREVIOUS) screen = before;
        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = d.Top; y < d.Top + d.Height; ++y) {
                std::fill_n(&screen[(static_cast<std::size_t>(y) * gif->SWidth + d.Left) * 3],
                            static_cast<std::size_t>(d.Width) * 3, 0);
            }
        }
    }
    DGifCloseFile(gif, &error);
    result.read = true;
    return result;
}

// An indexed picture in RGB through a palette of 8-bit components.
inline std::vector<std::uint8_t> toRgb(const std::vector<std::uint8_t>& indices,
                                       const std::vector<png_color>& palette) {
    // Each index must be below the palette's size, as the lookup does not check it.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(indices.size() * 3);
    for (auto i : indices) {
        rgb.push_back(palette[i].red);
        rgb.push_back(palette[i].green);
        rgb.push_back(palette[i].blue);
    }
    return rgb;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory, removed with everything in it at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in place,
        // and if it fails path() stays empty.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/starfield-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDirectory() {
        // Taking an error code keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would delete the directory while the other object still used it.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sorted, because the iteration order is unspecified. A directory that cannot be opened gives an
// empty list.
inline std::vector<std::string> directoryEntries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace starfield
