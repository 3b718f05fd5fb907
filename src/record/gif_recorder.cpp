#include "record/gif_recorder.h"

#include <algorithm>
#include <utility>

#include "record/recorders.h"

namespace starfield {

namespace {

bool rowsDiffer(const HeldPicture& a, const HeldPicture& b, int y) {
    const auto* rowA = &a.pixels[static_cast<std::size_t>(y) * kPictureWidth];
    const auto* rowB = &b.pixels[static_cast<std::size_t>(y) * kPictureWidth];
    return !std::equal(rowA, rowA + kPictureWidth, rowB);
}

// The smallest rectangle holding every pixel that differs; 1 x 1 at the
// corner when none does, since a GIF frame cannot be empty.
PictureRect changedRect(const HeldPicture& before, const HeldPicture& after) {
    int top = 0;
    while (top < kPictureHeight && !rowsDiffer(before, after, top)) ++top;
    if (top == kPictureHeight) return {0, 0, 1, 1};
    int bottom = kPictureHeight - 1;
    while (!rowsDiffer(before, after, bottom)) --bottom;
    int left = kPictureWidth;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kPictureWidth;
        for (int x = 0; x < left; ++x) {
            if (before.pixels[row + x] != after.pixels[row + x]) {
                left = x;
                break;
            }
        }
        for (int x = kPictureWidth - 1; x > right; --x) {
            if (before.pixels[row + x] != after.pixels[row + x]) {
                right = x;
                break;
            }
        }
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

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
    PictureRect rect;  // the whole picture
    if (!begun_) {
        if (!writer_.begin(frame_->palette)) return stop(writer_.error());
        begun_ = true;
        globalPalette_ = frame_->palette;
    } else if (frame_->palette == canvas_->palette) {
        rect = changedRect(*canvas_, *frame_);
    }
    if (!writeChunks(rect, frame_->palette != globalPalette_)) return stop(writer_.error());
    std::swap(canvas_, frame_);
}

// A delay longer than a GIF frame can carry goes on in 1 x 1 frames that
// change nothing.
bool GifRecorder::writeChunks(const PictureRect& rect, bool withOwnPalette) {
    std::int64_t left = frameDelayCs_;
    PictureRect part = rect;
    do {
        const std::int64_t delay = std::min(left, GifWriter::kLongestDelayCs);
        if (!writer_.frame(*frame_, part, delay, withOwnPalette)) return false;
        left -= delay;
        part = {rect.left, rect.top, 1, 1};
    } while (left > 0);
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
