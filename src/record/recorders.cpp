/*
 * Checks the paths asked for and turns them into sinks that own their output. openRecorders looks
 * at the frames directory without changing it, then checks the GIF's name and opens it, and only
 * then makes the directory, so that a refusal has little to undo. A non-empty string carries the
 * refusal to the caller; an empty one means that the sinks asked for were added.
 */
#include "record/recorders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/printable.h"
#include "host/progress_line.h"
#include "record/gif_recorder.h"
#include "record/png_frames_recorder.h"

namespace starfield {

namespace {

// Trailing slashes go first, or "out/frames/" would come out as its own parent. "out/frames/"
// gives "out", "frames" gives "." and "/frames" gives "/".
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
    const std::string where = "--frames: '" + printable(directory) + "' ";
    struct stat info {};
    if (stat(directory.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return where + "is not a directory";
        if (access(directory.c_str(), W_OK | X_OK) != 0) return where + "is not writable";
        create = false;
        return {};
    }
    // Only a missing path may still be created; any other failure, such as a file in the middle of
    // the path, ends here.
    if (errno != ENOENT) return where + "cannot be used: " + std::strerror(errno);
    // mkdir makes one level only, so the parent must be there already.
    const std::string parent = parentOf(directory);
    if (stat(parent.c_str(), &info) != 0) {
        return where + "cannot be created: '" + printable(parent) + "' " +
               (errno == ENOENT ? "does not exist" : std::strerror(errno));
    }
    if (!writableDirectory(parent)) {
        return where + "cannot be created: '" + printable(parent) + "' is not a writable directory";
    }
    create = true;
    return {};
}

// The GIF is made under its own name: a file name ends in .gif (any case).
// A FIFO or a device that is there already is written whatever its name.
bool gifNameFits(const std::string& path) {
    struct stat info {};
    // A directory goes on to the name test: "out.gif" passes it, and RecordingFile::open then
    // refuses it as a directory.
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return true;
    }
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name needs something before the extension: ".gif" is refused, "a.GIF" passes.
    if (name.size() <= 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".gif";
}

}  // namespace

std::string openRecorders(const RecordingRequest& request,
                          std::vector<std::unique_ptr<PictureSink>>& sinks) {
    bool createDirectory = false;
    if (request.framesDirectory) {
        const std::string error = checkFramesDirectory(*request.framesDirectory, createDirectory);
        if (!error.empty()) return error;
    }
    RecordingFile gif;
    if (request.gifPath) {
        if (!gifNameFits(*request.gifPath)) {
            return "--record: '" + printable(*request.gifPath) +
                   "' is not a GIF file name: it must end in .gif";
        }
        const std::string error = gif.open(*request.gifPath);
        if (!error.empty()) {
            return "--record: '" + printable(*request.gifPath) + "' cannot be written: " + error;
        }
    }
    // Made after the GIF opened, so a refused GIF leaves no new directory; if mkdir fails, gif's
    // destructor removes its temporary file.
    if (createDirectory && mkdir(request.framesDirectory->c_str(), 0777) != 0) {
        return "--frames: '" + printable(*request.framesDirectory) +
               "' cannot be created: " + std::strerror(errno);
    }
    // The recorders own what was made for them: a run refused from here on
    // leaves nothing behind.
    if (request.framesDirectory) {
        sinks.push_back(
            std::make_unique<PngFramesRecorder>(*request.framesDirectory, createDirectory));
    }
    // Open only when gifPath was given, so the dereference below holds.
    if (gif.isOpen())
        sinks.push_back(std::make_unique<GifRecorder>(*request.gifPath, std::move(gif)));
    return {};
}

void reportRecordingStopped(const std::string& path, const std::string& reason) {
    // Cleared first, so that the message does not run into the progress line.
    clearProgressLine();
    std::fprintf(stderr, "starfield: recording stopped: cannot write '%s': %s\n",
                 printable(path).c_str(), reason.c_str());
}

}  // namespace starfield
