#include "record/recorders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "record/gif_recorder.h"
#include "record/png_frames_recorder.h"

namespace starfield {

namespace {

std::string parentOf(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

bool writableDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

// Why DIR cannot take the frames; sets create when only DIR itself is missing.
std::string checkFramesDirectory(const std::string& directory, bool& create) {
    const std::string where = "--frames: '" + directory + "' ";
    struct stat info {};
    if (stat(directory.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return where + "is not a directory";
        if (access(directory.c_str(), W_OK | X_OK) != 0) return where + "is not writable";
        create = false;
        return {};
    }
    if (errno != ENOENT) return where + "cannot be used: " + std::strerror(errno);
    if (!writableDirectory(parentOf(directory))) {
        return where + "cannot be created: '" + parentOf(directory) +
               "' is not a writable directory";
    }
    create = true;
    return {};
}

}  // namespace

std::string openRecorders(const RecordingRequest& request,
                          std::vector<std::unique_ptr<PictureSink>>& sinks) {
    bool createDirectory = false;
    if (request.framesDirectory) {
        const std::string error = checkFramesDirectory(*request.framesDirectory, createDirectory);
        if (!error.empty()) return error;
    }
    std::FILE* gif = nullptr;
    bool gifExisted = false;
    if (request.gifPath) {
        struct stat info {};
        gifExisted = stat(request.gifPath->c_str(), &info) == 0;
        gif = std::fopen(request.gifPath->c_str(), "wb");
        if (!gif) {
            return "--record: '" + *request.gifPath +
                   "' cannot be written: " + std::strerror(errno);
        }
    }
    if (createDirectory && mkdir(request.framesDirectory->c_str(), 0777) != 0) {
        const std::string error = "--frames: '" + *request.framesDirectory +
                                  "' cannot be created: " + std::strerror(errno);
        if (gif) {
            std::fclose(gif);
            if (!gifExisted) std::remove(request.gifPath->c_str());
        }
        return error;
    }
    if (request.framesDirectory) {
        sinks.push_back(std::make_unique<PngFramesRecorder>(*request.framesDirectory));
    }
    if (gif) sinks.push_back(std::make_unique<GifRecorder>(*request.gifPath, gif));
    return {};
}

void reportRecordingStopped(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "starfield: recording stopped: cannot write '%s': %s\n", path.c_str(),
                 reason.c_str());
}

}  // namespace starfield
