#pragma once
// --record=FILE.gif: the held pictures as a looping animated GIF that plays
// at the pace they were shown. It streams: one pending picture (the one on
// view at the latest arrival), one pending frame (consecutive identical
// frames merge into it) and the screen that the frames written so far leave,
// over which each new frame is coded.
#include <memory>
#include <string>

#include "host/picture_sink.h"
#include "record/gif_timing.h"
#include "record/gif_writer.h"
#include "record/held_picture.h"

namespace starfield {

class GifRecorder final : public PictureSink {
public:
    // Takes the opened file; path names it in messages.
    GifRecorder(std::string path, RecordingFile file);

    void picture(const DisplayState& display, std::int64_t atNs) override;
    void finish(std::int64_t endNs) override;
    bool failed() const override { return failed_; }
    std::uint64_t bytesWritten() const override { return writer_.bytesWritten(); }

private:
    void emitPending(std::int64_t delayCs);
    void writeFrame();
    bool writeChunks(const GifFrameImage& image);
    void stop(const std::string& reason);

    std::string path_;
    GifWriter writer_;
    GifTiming timing_;
    bool stopped_ = false;
    bool failed_ = false;
    bool begun_ = false;
    GifFrameCoder coder_;
    // By pointer, so that a picture changes roles by a swap, not a copy.
    std::unique_ptr<HeldPicture> pending_ = std::make_unique<HeldPicture>();
    std::unique_ptr<HeldPicture> frame_ = std::make_unique<HeldPicture>();
    std::unique_ptr<HeldPicture> canvas_ = std::make_unique<HeldPicture>();
    bool frameWaiting_ = false;
    std::int64_t frameDelayCs_ = 0;
};

}  // namespace starfield
