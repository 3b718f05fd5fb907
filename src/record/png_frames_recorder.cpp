#include "record/png_frames_recorder.h"

#include <dirent.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "record/held_picture.h"
#include "record/recorders.h"

namespace starfield {

std::string writeIndexedPng(const std::string& path, const DisplayState& display) {
    const PaletteRgb8 palette = widenedPalette(display.palette);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kPictureWidth;
    image.height = kPictureHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    // Frames are written as they come: speed matters more than the last
    // few per cent of size.
    image.flags = PNG_IMAGE_FLAG_FAST;
    // On failure libpng removes the partly written file.
    if (png_image_write_to_file(&image, path.c_str(), 0, display.pixels.data(), kPictureWidth,
                                palette.data()) != 0) {
        return {};
    }
    return image.message[0] != '\0' ? image.message : "write failed";
}

std::string frameFileName(std::uint64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(n));
    return name;
}

std::uint64_t frameNumberOf(const std::string& fileName) {
    constexpr std::size_t kSuffix = 4;  // ".png"
    if (fileName.size() < 6 + kSuffix || fileName.size() > 19 + kSuffix) return 0;
    std::uint64_t n = 0;
    for (std::size_t i = 0; i + kSuffix < fileName.size(); ++i) {
        const char c = fileName[i];
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n != 0 && frameFileName(n) == fileName ? n : 0;
}

PngFramesRecorder::~PngFramesRecorder() {
    // A run refused before it started: the directory made for it goes.
    if (madeForIt_ && written_ == 0) rmdir(directory_.c_str());
}

void PngFramesRecorder::picture(const DisplayState& display, std::int64_t) {
    if (stopped_ || finished_) return;
    const std::string path = directory_ + "/" + frameFileName(written_ + 1);
    const std::string error = writeIndexedPng(path, display);
    if (!error.empty()) {
        stopped_ = true;
        reportRecordingStopped(path, error);
        return;
    }
    ++written_;
}

void PngFramesRecorder::finish(std::int64_t) {
    if (finished_) return;
    finished_ = true;
    if (written_ == 0) return;  // what was there stays
    // Frames of an earlier, longer run would read as this run's.
    DIR* dir = opendir(directory_.c_str());
    if (!dir) return;
    std::vector<std::string> later;
    while (const dirent* entry = readdir(dir)) {
        if (frameNumberOf(entry->d_name) > written_) later.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : later) unlink((directory_ + "/" + name).c_str());
}

}  // namespace starfield
