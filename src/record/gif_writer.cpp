#include "record/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

namespace starfield {

namespace {

// giflib takes the colour table as a copy of its own; the entries past the
// colours (the spare index and the padding) are black.
ColorMapObject* colourMap(const GifColourTable& table) {
    ColorMapObject* map = GifMakeMapObject(table.writtenSize(), nullptr);
    if (!map) return nullptr;
    for (std::size_t i = 0; i < table.colours.size(); ++i) {
        const Rgb8& colour = table.colours[i];
        map->Colors[i] = GifColorType{colour[0], colour[1], colour[2]};
    }
    return map;
}

}  // namespace

GifWriter::~GifWriter() { dropEncoder(); }

void GifWriter::dropEncoder() {
    if (!gif_) return;
    // Nothing more reaches the file: giflib's own trailer is not wanted here.
    if (writeErrno_ == 0) writeErrno_ = ECANCELED;
    EGifCloseFile(gif_, nullptr);
    gif_ = nullptr;
}

int GifWriter::output(GifFileType* gif, const std::uint8_t* bytes, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    if (self->writeErrno_ != 0 || !self->file_.isOpen()) return 0;
    self->buffer_.insert(self->buffer_.end(), bytes, bytes + length);
    constexpr std::size_t kBufferBytes = 64 * 1024;
    if (self->buffer_.size() >= kBufferBytes && !self->flush()) return 0;
    return length;
}

bool GifWriter::flush() {
    if (writeErrno_ != 0) return false;
    if (!file_.write(buffer_.data(), buffer_.size())) {
        writeErrno_ = errno != 0 ? errno : EIO;
        buffer_.clear();
        return false;
    }
    bytesWritten_ += buffer_.size();
    buffer_.clear();
    return true;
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

bool GifWriter::begin(const GifColourTable& global) {
    int error = 0;
    gif_ = EGifOpen(this, output, &error);
    if (!gif_) return failed(error);
    EGifSetGifVersion(gif_, true);
    ColorMapObject* map = colourMap(global);
    if (!map) return failed(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int status =
        EGifPutScreenDesc(gif_, kPictureWidth, kPictureHeight, map->BitsPerPixel, 0, map);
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

bool GifWriter::frame(const GifFrameImage& image, std::int64_t delayCs) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(delayCs);
    control.TransparentColor =
        image.transparentIndex >= 0 ? image.transparentIndex : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) {
        return failed(gif_->Error);
    }
    ColorMapObject* map = image.ownTable ? colourMap(image.table) : nullptr;
    if (image.ownTable && !map) return failed(E_GIF_ERR_NOT_ENOUGH_MEM);
    // giflib keeps a copy of a frame's own table until the next frame, and
    // a next frame without one drops the copy unfreed: it goes here first.
    if (gif_->Image.ColorMap) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    const PictureRect& rect = image.rect;
    const int status =
        EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, map);
    if (map) GifFreeMapObject(map);
    if (status != GIF_OK) return failed(gif_->Error);
    // giflib masks each row to the code size in place, which leaves these
    // indices as they are: they all lie within the table.
    auto* pixels = const_cast<GifPixelType*>(image.indices.data());
    if (EGifPutLine(gif_, pixels, rect.width * rect.height) != GIF_OK) return failed(gif_->Error);
    // giflib has written the frame's last block with its last line.
    if (!flush()) return failed(E_GIF_ERR_WRITE_FAILED);
    earlierWholeEnd_ = wholeEnd_;
    wholeEnd_ = bytesWritten_;
    ++framesWritten_;
    return true;
}

bool GifWriter::close() {
    if (!gif_ || writeErrno_ != 0) return failed(E_GIF_ERR_WRITE_FAILED);
    int error = 0;
    const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
    gif_ = nullptr;
    if (!closed || !flush()) return failed(error != 0 ? error : E_GIF_ERR_WRITE_FAILED);
    if (!file_.commit()) {
        writeErrno_ = errno;
        return failed(E_GIF_ERR_CLOSE_FAILED);
    }
    return true;
}

bool GifWriter::cutShort() {
    dropEncoder();
    buffer_.clear();
    static const std::uint8_t kTrailer[1] = {0x3B};
    // A full disk may have room for the trailer only once the frame it cut
    // is gone; if not, the frame before that goes as well.
    for (const std::uint64_t end : {wholeEnd_, earlierWholeEnd_}) {
        if (end == 0 || !file_.replacesFile()) break;
        if (file_.cutBackAndWrite(end, kTrailer, 1) && file_.commit()) return true;
        if (!file_.isOpen()) break;
        --framesWritten_;
    }
    file_.discard();
    return false;
}

void GifWriter::discard() {
    dropEncoder();
    file_.discard();
}

}  // namespace starfield
