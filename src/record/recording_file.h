#pragma once
// Where a recording goes. A regular file (new or existing) is written under a
// temporary name in its own directory and renamed into place only when the
// recording has something in it, so a run that is refused, shows no picture
// or is cut short never destroys what was there. A FIFO or a device is
// written as it is, opened without waiting for a reader, and a broken pipe on
// it is that recording's failure, never the run's end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace starfield {

class RecordingFile {
public:
    RecordingFile() = default;
    // Removes the temporary file when it was never put in place.
    ~RecordingFile() { discard(); }
    RecordingFile(RecordingFile&& other) noexcept;
    RecordingFile& operator=(RecordingFile&& other) noexcept;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // Opens path for a recording; on failure returns why (errno's text, or
    // a sentence) and the file stays closed.
    std::string open(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }
    // A regular file under a temporary name: it can be cut back.
    bool replacesFile() const { return !temporaryPath_.empty(); }
    const std::string& path() const { return path_; }

    // Writes all the bytes at the end; false with errno set when it could not.
    bool write(const std::uint8_t* bytes, std::size_t length);
    // A regular file only: keeps the first length bytes and writes bytes
    // after them.
    bool cutBackAndWrite(std::uint64_t length, const std::uint8_t* bytes, std::size_t count);
    // Closes the file and, for a regular file, puts it in place of path.
    // False with errno set when that failed (the temporary file is gone).
    bool commit();
    // Closes the file; a temporary one is removed and path stays as it was.
    void discard();

private:
    int fd_ = -1;
    std::string path_;
    std::string finalPath_;
    std::string temporaryPath_;
};

}  // namespace starfield
