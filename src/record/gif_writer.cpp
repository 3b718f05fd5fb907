#include "record/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

namespace starfield {

namespace {

// giflib takes the colour table as a copy of its own.
ColorMapObject* colourMap(const PaletteRgb8& palette) {
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return nullptr;
    for (int i = 0; i < 256; ++i) {
        map->Colors[i] = GifColorType{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
    }
    return map;
}

}  // namespace

GifWriter::~GifWriter() {
    if (gif_) EGifCloseFile(gif_, nullptr);
    if (file_) std::fclose(file_);
}

int GifWriter::output(GifFileType* gif, const std::uint8_t* bytes, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    if (self->writeErrno_ != 0 || !self->file_) return 0;
    const std::size_t written =
        std::fwrite(bytes, 1, static_cast<std::size_t>(length), self->file_);
    if (written != static_cast<std::size_t>(length)) {
        self->writeErrno_ = errno != 0 ? errno : EIO;
        return 0;
    }
    return length;
}

bool GifWriter::failed(int giflibError) {
    if (writeErrno_ != 0) {
        error_ = std::strerror(writeErrno_);
    } else {
        const char* text = GifErrorString(giflibError);
        error_ = text ? text : "GIF encoder failure";
    }
    return false;
}

bool GifWriter::begin(const PaletteRgb8& globalPalette) {
    int error = 0;
    gif_ = EGifOpen(this, output, &error);
    if (!gif_) return failed(error);
    EGifSetGifVersion(gif_, true);
    ColorMapObject* map = colourMap(globalPalette);
    const int status = EGifPutScreenDesc(gif_, kPictureWidth, kPictureHeight, 8, 0, map);
    GifFreeMapObject(map);
    if (status != GIF_OK) return failed(gif_->Error);
    // NETSCAPE2.0: loop for ever (a count of 0).
    static const std::uint8_t kLoopForEver[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, kLoopForEver) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
        return failed(gif_->Error);
    }
    return true;
}

bool GifWriter::frame(const HeldPicture& picture, const PictureRect& rect, std::int64_t delayCs,
                      bool withOwnPalette) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delayCs);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
        return failed(gif_->Error);
    }
    ColorMapObject* map = withOwnPalette ? colourMap(picture.palette) : nullptr;
    const int status =
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, map);
    if (map) GifFreeMapObject(map);
    if (status != GIF_OK) return failed(gif_->Error);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
        // giflib reads the row only, despite the pointer type.
        auto* row = const_cast<GifPixelType*>(
            &picture.pixels[static_cast<std::size_t>(y) * kPictureWidth + rect.left]);
        if (EGifPutLine(gif_, row, rect.width) != GIF_OK) return failed(gif_->Error);
    }
    return true;
}

bool GifWriter::close() {
    bool ok = true;
    if (gif_) {
        int error = 0;
        if (EGifCloseFile(gif_, &error) != GIF_OK || writeErrno_ != 0) ok = failed(error);
        gif_ = nullptr;
    }
    if (file_) {
        const bool flushed = std::fflush(file_) == 0;
        const int flushErrno = errno;
        const bool closed = std::fclose(file_) == 0;
        const int closeErrno = errno;
        file_ = nullptr;
        if (ok && !(flushed && closed)) {
            ok = false;
            error_ = std::strerror(flushed ? closeErrno : flushErrno);
        }
    }
    return ok;
}

}  // namespace starfield
