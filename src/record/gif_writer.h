#pragma once
// An animated GIF written frame by frame through giflib: 320 x 200 with a
// global colour table, looping for ever, each frame a rectangle drawn over
// the frames before it. Nothing is kept but giflib's own encoder state.
#include <cstdint>
#include <cstdio>
#include <string>

#include "record/held_picture.h"

struct GifFileType;  // giflib

namespace starfield {

struct PictureRect {
    int left = 0;
    int top = 0;
    int width = kPictureWidth;
    int height = kPictureHeight;
};

class GifWriter {
public:
    constexpr static std::int64_t kLongestDelayCs = 65535;

    // Takes the open file; closes it in close() or at destruction.
    explicit GifWriter(std::FILE* file) : file_(file) {}
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Each returns false when the file could not be written; error() says why.
    // The header, the global colour table and the loop extension.
    bool begin(const PaletteRgb8& globalPalette);
    // One frame: the rectangle of the picture, shown for delayCs (at most
    // kLongestDelayCs), with the picture's palette as a local colour table
    // when withOwnPalette.
    bool frame(const HeldPicture& picture, const PictureRect& rect, std::int64_t delayCs,
               bool withOwnPalette);
    // The trailer, and the file closed.
    bool close();

    const std::string& error() const { return error_; }

private:
    static int output(GifFileType* gif, const std::uint8_t* bytes, int length);
    bool failed(int giflibError);

    std::FILE* file_;
    GifFileType* gif_ = nullptr;
    std::string error_;
    int writeErrno_ = 0;
};

}  // namespace starfield
