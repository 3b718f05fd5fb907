#pragma once
// An animated GIF written frame by frame through giflib: 320 x 200 with a
// global colour table, looping for ever, each frame a rectangle drawn over
// the frames before it. Each frame goes to the file as soon as it is whole,
// so that a recording cut short (a full disk) can be cut back to the frames
// written and closed with the trailer: a valid GIF of what was recorded.
#include <cstdint>
#include <string>
#include <vector>

#include "record/gif_frame_image.h"
#include "record/recording_file.h"

struct GifFileType;  // giflib

namespace starfield {

class GifWriter {
public:
    constexpr static std::int64_t kLongestDelayCs = 65535;

    // Takes the open file; puts it in place in close(), and discards it at
    // destruction when that never happened.
    explicit GifWriter(RecordingFile file) : file_(std::move(file)) {}
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Each returns false when the file could not be written; error() says why.
    // The header, the global colour table and the loop extension.
    bool begin(const GifColourTable& global);
    // One frame, drawn over the frames before and shown for delayCs (at
    // most kLongestDelayCs).
    bool frame(const GifFrameImage& image, std::int64_t delayCs);
    // The trailer, and the file closed and put in place.
    bool close();
    // After a failure: a regular file is cut back to the frames written
    // whole and closed with the trailer, then put in place; true when that
    // kept at least one frame. Otherwise (no whole frame, or a FIFO or
    // device) what was there stays as it was.
    bool cutShort();
    // No frame is wanted: what was there stays as it was.
    void discard();

    // Frames written whole.
    std::uint64_t framesWritten() const { return framesWritten_; }
    std::uint64_t bytesWritten() const { return bytesWritten_; }
    const std::string& error() const { return error_; }

private:
    static int output(GifFileType* gif, const std::uint8_t* bytes, int length);
    bool flush();
    bool failed(int giflibError);
    void dropEncoder();

    RecordingFile file_;
    GifFileType* gif_ = nullptr;
    std::string error_;
    int writeErrno_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t bytesWritten_ = 0;
    // Where the last two whole frames end in the file (0: none yet).
    std::uint64_t wholeEnd_ = 0;
    std::uint64_t earlierWholeEnd_ = 0;
    std::uint64_t framesWritten_ = 0;
};

}  // namespace starfield
