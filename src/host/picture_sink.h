#pragma once
// Something that receives every held picture of the 320 x 200 screen: the
// frame and GIF recorders. Sinks sit beside the display, below the services.
#include <cstdint>

#include "machine/display_state.h"

namespace starfield {

class PictureSink {
public:
    virtual ~PictureSink() = default;
    // picture is called with each held picture, which is on view from atNs
    // (on the display clock) until the next one.
    virtual void picture(const DisplayState&, std::int64_t atNs) = 0;
    // finish is called when the last picture left view at endNs: the sink
    // writes out everything it holds.
    virtual void finish(std::int64_t endNs) = 0;
    // failed tells that a write failed during the run, so that the recording
    // is not all there (or not there at all). The run then ends with a
    // status that says so.
    virtual bool failed() const { return false; }
    // bytesWritten counts the bytes written to the recording's files so far,
    // for the progress line.
    virtual std::uint64_t bytesWritten() const { return 0; }
};

}  // namespace starfield
