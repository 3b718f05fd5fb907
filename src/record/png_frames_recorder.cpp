#include "record/png_frames_recorder.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/signals.h"
#include "record/held_picture.h"
#include "record/recorders.h"

namespace starfield {

namespace {

// Where libpng's errors go: the message and errno are kept, and libpng
// jumps back to the setjmp in writePng.
struct PngErrors {
    std::string message;
    int writeErrno = 0;  // errno at the failure: set when a write failed
};

void onPngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    errors->writeErrno = errno;
    errors->message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// The highest palette index in the picture: the palette is written up to it
// and no further, and each pixel takes the fewest bits that hold it.
std::uint8_t highestIndex(const std::uint8_t* pixels) {
    std::uint8_t highest = 0;
    for (std::size_t i = 0; i < kPictureWidth * kPictureHeight; ++i) {
        highest = std::max(highest, pixels[i]);
    }
    return highest;
}

int bitDepthFor(std::uint8_t highest) {
    if (highest < 2) return 1;
    if (highest < 4) return 2;
    if (highest < 16) return 4;
    return 8;
}

// One row of indices packed as PNG has them below 8 bits a pixel: the
// leftmost pixel in the highest bits of its byte. The depth is a template
// argument so that the compiler can unroll and vectorise each loop.
template <int BitDepth>
void packRowAt(const std::uint8_t* row, std::uint8_t* packed) {
    constexpr int kPerByte = 8 / BitDepth;
    for (int x = 0; x < kPictureWidth / kPerByte; ++x) {
        unsigned byte = 0;
        for (int i = 0; i < kPerByte; ++i) byte = (byte << BitDepth) | row[x * kPerByte + i];
        packed[x] = static_cast<std::uint8_t>(byte);
    }
}

void packRow(const std::uint8_t* row, int bitDepth, std::uint8_t* packed) {
    if (bitDepth == 1) return packRowAt<1>(row, packed);
    if (bitDepth == 2) return packRowAt<2>(row, packed);
    packRowAt<4>(row, packed);
}

// Writes the picture with the palette entries from 0 to the highest index it
// uses; false when libpng failed. Nothing that needs a destructor lives here,
// and what it needs after the setjmp comes in as arguments, since libpng
// leaves it by a long jump.
bool writePng(std::FILE* file, const png_color* palette, const std::uint8_t* pixels,
              std::uint8_t highest, int bitDepth, PngErrors& errors) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, onPngError, onPngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kPictureWidth, kPictureHeight, bitDepth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_PLTE(png, info, palette, highest + 1);
    // Frames are written as they come. The picture is mostly runs of one
    // colour: the fastest level with the run-length strategy makes files
    // smaller than the default strategy does, in less time, and filters
    // would only blur the runs of palette indices.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    std::array<std::uint8_t, kPictureWidth> packed{};
    for (int y = 0; y < kPictureHeight; ++y) {
        const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * kPictureWidth;
        if (bitDepth == 8) {
            png_write_row(png, row);
        } else {
            packRow(row, bitDepth, packed.data());
            png_write_row(png, packed.data());
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Opens a frame's name for writing as a regular file of this program's own.
// Whatever else has that name (a symbolic link, a FIFO, a device, a second
// name of another file) is removed first, never followed or written
// through: only the frame's own name changes. A directory cannot be
// removed so, and the frame then fails.
int openFrameFile(const std::string& path) {
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    // A FIFO without a reader must not hold the run up: opening it then
    // fails at once (ENXIO), as a symbolic link does (ELOOP).
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_NONBLOCK, 0666);
    if (fd >= 0) {
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1) {
            if (ftruncate(fd, 0) == 0 && fcntl(fd, F_SETFL, 0) == 0) return fd;
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        ::close(fd);
    } else if (errno != ELOOP && errno != ENXIO) {
        return -1;
    }
    if (unlink(path.c_str()) != 0) return -1;
    return ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
}

}  // namespace

std::string writeIndexedPng(const std::string& path, const DisplayState& display) {
    const PaletteRgb8 rgb = widenedPalette(display.palette);
    std::array<png_color, 256> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
    }
    const int fd = openFrameFile(path);
    if (fd < 0) return std::strerror(errno);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        unlink(path.c_str());
        return std::strerror(error);
    }
    errno = 0;
    PngErrors errors;
    const std::uint8_t highest = highestIndex(display.pixels.data());
    const bool written = writePng(file, palette.data(), display.pixels.data(), highest,
                                  bitDepthFor(highest), errors);
    // Closing flushes what is buffered: it can fail too (a full disk).
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return {};
    const int closeErrno = errno != 0 ? errno : EIO;
    unlink(path.c_str());  // no partly written frame is left
    if (written) return std::strerror(closeErrno);
    // A failed write says why through errno; libpng's own failures in words.
    if (errors.writeErrno != 0) return std::strerror(errors.writeErrno);
    return errors.message.empty() ? "out of memory" : errors.message;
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
    // A crash signal sent while the frame is written removes it, as a failed
    // write does, so that no partly written frame is left.
    noteTemporaryFile(path);
    const std::string error = writeIndexedPng(path, display);
    forgetTemporaryFile(path);
    if (!error.empty()) {
        stopped_ = true;
        reportRecordingStopped(path, error);
        return;
    }
    ++written_;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) bytesWritten_ += static_cast<std::uint64_t>(info.st_size);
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
