#pragma once
// The recorders of held pictures: PNG frames and an animated GIF.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/picture_sink.h"

struct RecordingRequest {
    std::optional<std::string> framesDirectory;  // DIR/000001.png, ...
    std::optional<std::string> gifPath;
};

// Opens what was asked for, or says why a path cannot be written.
std::string openRecorders(const RecordingRequest& request,
                          std::vector<std::unique_ptr<PictureSink>>& sinks);
