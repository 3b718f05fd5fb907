#include "display/terminal/terminal_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace starfield {

namespace {

// The primary attributes query: every terminal answers it, in order.
constexpr std::string_view kFence = "\x1b[c";

}  // namespace

TerminalWriter::~TerminalWriter() { close(); }

void TerminalWriter::open(int fd) {
    close();
    fd_ = fd;
    if (fd < 0) return;
    // A description of the writer's own can be non-blocking without
    // changing the one that the shell shares with the program.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (own >= 0 && isatty(own) == 1) {
        fd_ = own;
        ownDescription_ = true;
        return;
    }
    if (own >= 0) ::close(own);
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) {
        flagsFound_ = flags;
    }
}

void TerminalWriter::close() {
    if (ownDescription_) ::close(fd_);
    if (flagsFound_ >= 0) fcntl(fd_, F_SETFL, flagsFound_);
    fd_ = -1;
    ownDescription_ = false;
    flagsFound_ = -1;
    queued_.clear();
    queuedFrom_ = 0;
}

void TerminalWriter::lose(int error) {
    if (lostErrno_ == 0) lostErrno_ = error != 0 ? error : EIO;
    queued_.clear();
    queuedFrom_ = 0;
}

void TerminalWriter::send(std::string_view bytes) {
    if (lostErrno_ != 0 || fd_ < 0) return;
    queued_.append(bytes);
    writeQueued();
}

void TerminalWriter::writeQueued() {
    while (queuedFrom_ < queued_.size() && lostErrno_ == 0 && fd_ >= 0) {
        const ssize_t n = write(fd_, queued_.data() + queuedFrom_, queued_.size() - queuedFrom_);
        if (n > 0) {
            queuedFrom_ += static_cast<std::size_t>(n);
            bytesWritten_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // The write is not blocking, so a retry cannot hold a signal up.
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            backedUp_ = true;
            return;  // the rest goes when the terminal has room
        } else {
            lose(n < 0 ? errno : EIO);
        }
    }
    queued_.clear();
    queuedFrom_ = 0;
}

void TerminalWriter::sendPicture(std::string& bytes, bool pixels, std::int64_t nowNs) {
    if (bytes.empty()) return;
    // A picture that nothing waits before is taken over as it is, since
    // copying it would cost as much as writing it.
    if (queued_.empty()) {
        queued_.swap(bytes);
    } else {
        queued_.append(bytes);
    }
    bytes.clear();
    // A cell picture that the terminal did not take at once gets a fence
    // too: that bounds what is in flight just as well, while a fast
    // terminal is read from less often.
    const bool backedUp = std::exchange(backedUp_, false);
    if (fencing_ && (pixels || backedUp || ++picturesSinceFence_ >= kCellPicturesAFence)) {
        queued_.append(kFence);
        ++fencesSent_;
        fenceSentAtNs_ = nowNs;
        picturesSinceFence_ = 0;
    }
    send({});
}

void TerminalWriter::startFences(std::uint64_t answered) {
    if (fencing_) return;
    fencing_ = true;
    answersBefore_ = answered;
    fencesSent_ = 0;
}

std::int64_t TerminalWriter::fenceOwedUntilNs(std::uint64_t answered) const {
    if (!fencing_ || answered - answersBefore_ >= fencesSent_) return 0;
    return fenceSentAtNs_ + kFenceLostNs;
}

bool TerminalWriter::fenceOwed(std::uint64_t answered, std::int64_t nowNs) const {
    return nowNs < fenceOwedUntilNs(answered);
}

bool TerminalWriter::ready(std::uint64_t answered, std::int64_t nowNs) {
    if (!queued_.empty()) return false;
    if (!fencing_ || answered - answersBefore_ >= fencesSent_) return true;
    if (fenceOwed(answered, nowNs)) return false;
    // Given up: the missing answers count as come, and one that still
    // comes late only makes the count run ahead, which is harmless.
    answersBefore_ = answered - fencesSent_;
    return true;
}

}  // namespace starfield
