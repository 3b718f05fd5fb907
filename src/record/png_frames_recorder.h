#pragma once
// --frames=DIR: every held picture as DIR/000001.png, 000002.png, ...:
// 320 x 200, indexed, with the display's palette in 8-bit components from
// entry 0 to the highest index the picture uses and the fewest bits a pixel
// (1, 2, 4 or 8) that hold that index, so each pixel value is the palette
// index that was on the screen and each frame stands alone. After a run
// the directory holds that run's frames and no others of this program's
// numbering (a longer run's before it are removed); no other file is
// touched: a frame's name that is a symbolic link, a FIFO or a second name
// of another file is replaced by the frame, never followed. A run without pictures leaves the directory as it was, and one
// made for it is removed again.
#include <cstdint>
#include <string>

#include "host/picture_sink.h"

namespace starfield {

class PngFramesRecorder final : public PictureSink {
public:
    // The directory exists and is writable; madeForIt: it was made for
    // this run.
    explicit PngFramesRecorder(std::string directory, bool madeForIt = false)
        : directory_(std::move(directory)), madeForIt_(madeForIt) {}
    ~PngFramesRecorder() override;
    PngFramesRecorder(const PngFramesRecorder&) = delete;
    PngFramesRecorder& operator=(const PngFramesRecorder&) = delete;

    void picture(const DisplayState& display, std::int64_t atNs) override;
    void finish(std::int64_t) override;
    bool failed() const override { return stopped_; }
    std::uint64_t bytesWritten() const override { return bytesWritten_; }

private:
    std::string directory_;
    bool madeForIt_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t bytesWritten_ = 0;
    bool stopped_ = false;
    bool finished_ = false;
};

// The name of frame n (from 1): "000001.png", ...
std::string frameFileName(std::uint64_t n);
// The frame number a file name is this program's name for, or 0.
std::uint64_t frameNumberOf(const std::string& fileName);

// Writes one picture of mode 13 as an indexed PNG as above; returns why it
// failed, or nothing.
std::string writeIndexedPng(const std::string& path, const DisplayState& display);

}  // namespace starfield
