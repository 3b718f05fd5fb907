#pragma once
// The terminal's output. Bytes go into a queue and out as far as the
// terminal takes them without blocking, so that a terminal that reads
// slowly, or not at all, never holds the run: the rest goes out whenever
// the terminal has room again.
//
// A terminal that answers queries also gets fences: after a picture, a
// primary attributes query, which the terminal answers only once it has
// taken everything before it. No picture goes while a fence is unanswered,
// so a terminal slower than the program has at most one picture in flight;
// the pictures made meanwhile are skipped, and a later one brings it up to
// date.
#include <cstdint>
#include <string>
#include <string_view>

namespace starfield {

class TerminalWriter {
public:
    // A fence that is not answered in this long is taken as lost, so that a
    // terminal that drops an answer does not stop the pictures for good.
    static constexpr std::int64_t kFenceLostNs = 2'000'000'000;
    // Cell pictures are small and quick to draw: they get a fence only
    // every this many pictures, or when the terminal did not take the last
    // one at once.
    static constexpr int kCellPicturesAFence = 8;

    TerminalWriter() = default;
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;
    ~TerminalWriter();

    // Writes to the terminal at fd from now on. The writer opens a
    // description of its own where it can, so that the shell's stays
    // blocking; otherwise it makes fd non-blocking until close().
    void open(int fd);
    // Puts the terminal's description back as it was found. Nothing more is
    // written, and what is still queued is dropped.
    void close();
    // The descriptor written to (for poll), or -1 when closed.
    int fd() const { return fd_; }

    // Queues the bytes and writes what the terminal takes now.
    void send(std::string_view bytes);
    // Queues a picture's bytes, then its fence where one is due, and writes
    // what the terminal takes now. The writer takes the bytes, leaving
    // `bytes` empty. Pixel pictures are large and slow to draw, so each of
    // them gets a fence.
    void sendPicture(std::string& bytes, bool pixels, std::int64_t nowNs);
    // Writes what is queued as far as the terminal takes it now.
    void writeQueued();
    // True while bytes are queued that the terminal has not taken.
    bool backlog() const { return !queued_.empty(); }

    // The reason (an errno value) why the terminal can no longer be
    // written, or 0 while it can. Once lost, the terminal gets nothing more.
    int lostErrno() const { return lostErrno_; }
    void lose(int error);

    // The terminal has answered a query: from now on its pictures carry
    // fences. `answered` is the count of primary attributes answers so far.
    void startFences(std::uint64_t answered);
    bool fencing() const { return fencing_; }
    // True when nothing of the last picture is on its way: all of it written
    // and, where the terminal answers, its fence answered or given up.
    // `answered` counts the primary attributes answers so far.
    bool ready(std::uint64_t answered, std::int64_t nowNs);
    // True while a fence sent is neither answered nor given up.
    bool fenceOwed(std::uint64_t answered, std::int64_t nowNs) const;
    // When the fence still owed will be given up, or 0 when none is owed.
    std::int64_t fenceOwedUntilNs(std::uint64_t answered) const;

    std::uint64_t bytesWritten() const { return bytesWritten_; }

private:
    int fd_ = -1;
    bool ownDescription_ = false;
    int flagsFound_ = -1;  // the flags to put back when the given fd was changed
    int lostErrno_ = 0;
    std::uint64_t bytesWritten_ = 0;
    std::string queued_;  // written from queuedFrom_ on
    std::size_t queuedFrom_ = 0;
    bool backedUp_ = false;  // a write since the last picture found the terminal full

    bool fencing_ = false;
    std::uint64_t fencesSent_ = 0;
    // The answers that do not count for the fences: those that came before
    // the fencing started, and one for every fence given up as lost.
    std::uint64_t answersBefore_ = 0;
    std::int64_t fenceSentAtNs_ = 0;
    int picturesSinceFence_ = 0;
};

}  // namespace starfield
