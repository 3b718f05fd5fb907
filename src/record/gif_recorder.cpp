#include "record/gif_recorder.h"

#include <algorithm>
#include <utility>

#include "record/recorders.h"

namespace starfield {

GifRecorder::GifRecorder(std::string path, RecordingFile file)
    : path_(std::move(path)), writer_(std::move(file)) {}

void GifRecorder::picture(const DisplayState& display, std::int64_t atNs) {
    if (stopped_) return;
    if (const auto delay = timing_.arrive(centisecondsFromNs(atNs))) emitPending(*delay);
    copyPicture(display, *pending_);
}

void GifRecorder::finish(std::int64_t endNs) {
    if (stopped_) return;
    if (const auto delay = timing_.end(centisecondsFromNs(endNs))) emitPending(*delay);
    if (frameWaiting_) writeFrame();
    if (stopped_) return;
    stopped_ = true;
    if (!begun_) {
        // No picture was shown: a GIF cannot have no frames, so no file is
        // made and one that was there stays as it was.
        writer_.discard();
        return;
    }
    if (!writer_.close()) stop(writer_.error());
}

void GifRecorder::emitPending(std::int64_t delayCs) {
    if (frameWaiting_ && *frame_ == *pending_) {
        frameDelayCs_ += delayCs;
        return;
    }
    if (frameWaiting_) writeFrame();
    if (stopped_) return;
    std::swap(frame_, pending_);
    frameDelayCs_ = delayCs;
    frameWaiting_ = true;
}

void GifRecorder::writeFrame() {
    frameWaiting_ = false;
    // The first frame and one in another palette are drawn whole; every
    // other one over the screen that the frames before it left.
    const HeldPicture* canvas = nullptr;
    if (!begun_) {
        if (!writer_.begin(coder_.begin(*frame_))) return stop(writer_.error());
        begun_ = true;
    } else if (frame_->palette == canvas_->palette) {
        canvas = canvas_.get();
    }
    if (!writeChunks(coder_.code(*frame_, canvas))) return stop(writer_.error());
    std::swap(canvas_, frame_);
}

// A delay longer than a GIF frame can carry goes on in 1 x 1 frames that
// change nothing: the frame's first pixel once more.
bool GifRecorder::writeChunks(const GifFrameImage& image) {
    std::int64_t left = frameDelayCs_;
    std::int64_t delay = std::min(left, GifWriter::kLongestDelayCs);
    if (!writer_.frame(image, delay)) return false;
    left -= delay;
    if (left == 0) return true;
    GifFrameImage still = image;
    still.rect.width = still.rect.height = 1;
    still.indices.resize(1);
    while (left > 0) {
        delay = std::min(left, GifWriter::kLongestDelayCs);
        if (!writer_.frame(still, delay)) return false;
        left -= delay;
    }
    return true;
}

void GifRecorder::stop(const std::string& reason) {
    stopped_ = true;
    failed_ = true;
    const std::string error = reason;  // cutting back may change the writer's
    if (writer_.cutShort()) {
        const std::uint64_t frames = writer_.framesWritten();
        reportRecordingStopped(path_, error + "; it keeps the " + std::to_string(frames) +
                                          (frames == 1 ? " frame" : " frames") + " written before");
    } else {
        reportRecordingStopped(path_, error);
    }
}

}  // namespace starfield
