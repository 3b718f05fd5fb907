#include "record/png_frames_recorder.h"

#include <png.h>

#include <cstdio>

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

void PngFramesRecorder::picture(const DisplayState& display, std::int64_t) {
    if (stopped_) return;
    char name[32];
    std::snprintf(name, sizeof name, "/%06llu.png", static_cast<unsigned long long>(written_ + 1));
    const std::string path = directory_ + name;
    const std::string error = writeIndexedPng(path, display);
    if (!error.empty()) {
        stopped_ = true;
        reportRecordingStopped(path, error);
        return;
    }
    ++written_;
}

}  // namespace starfield
