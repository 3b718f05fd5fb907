#pragma once
// The recorders of held pictures: PNG frames and an animated GIF.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/picture_sink.h"

namespace starfield {

struct RecordingRequest {
    std::optional<std::string> framesDirectory;  // DIR/000001.png, ...
    std::optional<std::string> gifPath;
};

// Opens what was asked for, or says why a path cannot be written; then
// nothing has been created or written.
std::string openRecorders(const RecordingRequest& request,
                          std::vector<std::unique_ptr<PictureSink>>& sinks);

// A write failed during the run: the one line that says the recording
// stopped. The recorder then takes no more pictures; the run goes on.
void reportRecordingStopped(const std::string& path, const std::string& reason);

}  // namespace starfield
