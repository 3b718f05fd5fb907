#pragma once
// --frames=DIR: every held picture as DIR/000001.png, 000002.png, ...:
// 320 x 200, 8-bit indexed, the display's palette in 8-bit components, so
// each pixel value is the palette index that was on the screen.
#include <cstdint>
#include <string>

#include "host/picture_sink.h"

namespace starfield {

class PngFramesRecorder final : public PictureSink {
public:
    // The directory exists and is writable.
    explicit PngFramesRecorder(std::string directory) : directory_(std::move(directory)) {}

    void picture(const DisplayState& display, std::int64_t atNs) override;
    void finish(std::int64_t) override {}

private:
    std::string directory_;
    std::uint64_t written_ = 0;
    bool stopped_ = false;
};

// Writes one picture of mode 13 as an indexed PNG; returns why it failed,
// or nothing.
std::string writeIndexedPng(const std::string& path, const DisplayState& display);

}  // namespace starfield
