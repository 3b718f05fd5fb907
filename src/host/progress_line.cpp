#include "host/progress_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/display_backend.h"
#include "host/signals.h"

namespace starfield {

namespace {

constexpr std::int64_t kRedrawNs = 250'000'000;

struct ProgressLine {
    int fd = -1;
    bool started = false;
    ProgressFigures figures;
    std::int64_t firstAtNs = 0;
    std::int64_t drawnAtNs = 0;  // monotonic, when last drawn
    bool drawnOnce = false;
    std::size_t columnsShown = 0;  // what is on the line now
};

ProgressLine line;

std::size_t terminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// Writes only what the terminal takes at once: a terminal that does not read
// (stopped with Ctrl+S) loses a line of progress, never holds the run. The
// line is short, so a terminal that takes any of it takes all of it.
void writeIfReady(const std::string& bytes) {
    pollfd ready{line.fd, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return;
    [[maybe_unused]] const ssize_t n = write(line.fd, bytes.data(), bytes.size());
}

void draw() {
    // One column short of the width: a line that fills the last column
    // would wrap, and could no longer be drawn over.
    const std::string text = progressText(line.figures, terminalColumns(line.fd) - 1);
    std::string bytes(1, '\r');
    bytes += text;
    if (text.size() < line.columnsShown) bytes.append(line.columnsShown - text.size(), ' ');
    writeIfReady(bytes);
    line.columnsShown = std::max(line.columnsShown, text.size());
    publishProgressLine(line.fd, line.columnsShown);
}

}  // namespace

std::string progressText(const ProgressFigures& f, std::size_t columns) {
    const std::int64_t hundredths = f.recordedNs / 10'000'000;
    char text[160];
    std::snprintf(text, sizeof text,
                  "starfield: recording: %llu pictures, %lld:%02lld.%02lld, %.2f MB written",
                  static_cast<unsigned long long>(f.pictures),
                  static_cast<long long>(hundredths / 6000),
                  static_cast<long long>(hundredths / 100 % 60),
                  static_cast<long long>(hundredths % 100), static_cast<double>(f.bytes) / 1e6);
    std::string shown(text);
    if (shown.size() > columns) shown.resize(columns);
    return shown;
}

void startProgressLine(int fd) {
    line = ProgressLine{};
    line.fd = fd;
    line.started = true;
}

bool progressLineShown() { return line.started; }

void noteRecordedPicture(std::int64_t atNs, std::uint64_t bytes) {
    if (!line.started) return;
    if (line.figures.pictures == 0) line.firstAtNs = atNs;
    ++line.figures.pictures;
    line.figures.recordedNs = atNs - line.firstAtNs;
    line.figures.bytes = bytes;
    const std::int64_t now = monotonicNs();
    if (line.drawnOnce && now - line.drawnAtNs < kRedrawNs) return;
    line.drawnOnce = true;
    line.drawnAtNs = now;
    draw();
}

void clearProgressLine() {
    if (!line.started || line.columnsShown == 0) return;
    std::string blank(line.columnsShown + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    writeIfReady(blank);
    line.columnsShown = 0;
    publishProgressLine(line.fd, 0);
    // The next picture draws the line again at once.
    line.drawnOnce = false;
}

void endProgressLine() {
    clearProgressLine();
    line.started = false;
}

}  // namespace starfield
