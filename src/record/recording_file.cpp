#include "record/recording_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/signals.h"

namespace starfield {

namespace {

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the
// run: it is held back for the write and taken away when the write said
// EPIPE, so that only this recording fails.
ssize_t writeHoldingPipeSignal(int fd, const void* bytes, std::size_t length) {
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const ssize_t n = ::write(fd, bytes, length);
    const int writeErrno = errno;
    if (n < 0 && writeErrno == EPIPE) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = writeErrno;
    return n;
}

}  // namespace

RecordingFile::RecordingFile(RecordingFile&& other) noexcept { *this = std::move(other); }

RecordingFile& RecordingFile::operator=(RecordingFile&& other) noexcept {
    if (this != &other) {
        discard();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
        finalPath_ = std::move(other.finalPath_);
        temporaryPath_ = std::move(other.temporaryPath_);
        other.temporaryPath_.clear();
    }
    return *this;
}

std::string RecordingFile::open(const std::string& path) {
    discard();
    path_ = path;
    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) return "it is a directory";
    if (exists && !S_ISREG(info.st_mode)) {
        // A FIFO, a device or a socket: written as it is. Opening a FIFO
        // that has no reader fails at once instead of waiting for one.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            return errno == ENXIO ? "it is a FIFO that nothing reads" : std::strerror(errno);
        }
        // Writes wait for the reader like any other output.
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return {};
    }
    // A regular file, through any symbolic link, is replaced where it lies.
    finalPath_ = path;
    if (exists) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            finalPath_ = real;
            std::free(real);
        }
        if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    }
    std::string pattern = directoryOf(finalPath_) + "/." + baseNameOf(finalPath_) + ".XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return std::strerror(errno);
    temporaryPath_ = pattern;
    noteTemporaryFile(temporaryPath_);
    fchmod(fd_, exists ? (info.st_mode & 07777) : newFileMode());
    return {};
}

bool RecordingFile::write(const std::uint8_t* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = replacesFile() ? ::write(fd_, bytes, length)
                                         : writeHoldingPipeSignal(fd_, bytes, length);
        // A reader that stops reading must not keep an ending signal from
        // ending the run: the recording stops instead.
        if (n < 0 && errno == EINTR && (replacesFile() || pendingEndingSignal() == 0)) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool RecordingFile::cutBackAndWrite(std::uint64_t length, const std::uint8_t* bytes,
                                    std::size_t count) {
    if (!replacesFile() || ftruncate(fd_, static_cast<off_t>(length)) != 0 ||
        lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) {
        return false;
    }
    return write(bytes, count);
}

bool RecordingFile::commit() {
    if (fd_ < 0) return false;
    bool ok = true;
    int error = 0;
    if (replacesFile() && fsync(fd_) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && replacesFile() && rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) {
        forgetTemporaryFile(temporaryPath_);
        temporaryPath_.clear();
    } else {
        discard();
        errno = error;
    }
    return ok;
}

void RecordingFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!temporaryPath_.empty()) {
        unlink(temporaryPath_.c_str());
        forgetTemporaryFile(temporaryPath_);
        temporaryPath_.clear();
    }
}

}  // namespace starfield
