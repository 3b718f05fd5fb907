/*
 * Refuses a request for frames or a GIF with a message; otherwise returns empty text.
 */
#include "console/display/recorders.h"

std::string openRecorders(const RecordingRequest& request,
                          std::vector<std::unique_ptr<PictureSink>>&) {
    if (request.framesDirectory || request.gifPath) return "recording is not built in";
    return {};
}
