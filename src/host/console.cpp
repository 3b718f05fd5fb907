#include "host/console.h"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

#include "host/signals.h"

namespace starfield {

Console theConsole;

std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void DisplayBackend::waitUntil(std::int64_t monotonicDeadlineNs) {
    timespec deadline{static_cast<time_t>(monotonicDeadlineNs / 1'000'000'000),
                      static_cast<long>(monotonicDeadlineNs % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        if (runEnding()) return;
    }
}

bool DisplayBackend::runEnding() const { return endingSeen_ || pendingEndingSignal() != 0; }

void DisplayBackend::showReport(std::string_view text) { writeStandardOutput(text); }

bool isDataStream(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    return S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode) || S_ISREG(info.st_mode);
}

void startConsole(ConsoleSetup setup) {
    Console& c = console();
    c = Console{};
    c.backend = std::move(setup.backend);
    c.sinks = std::move(setup.sinks);
    c.commandLine = std::move(setup.commandLine);
    c.fixedTimeOfDay = setup.fixedTimeOfDay;
    c.printStats = setup.printStats;
    c.standardInputFd = setup.standardInputFd;
    c.standardOutputFd = setup.standardOutputFd;
    c.screensaver = setup.screensaver;
    const bool ownConsole = c.backend->consoleOfItsOwn();
    const bool wholeConsole = c.backend->isWholeConsole() || (ownConsole && setup.displayIsConsole);
    c.keysFromDisplay = wholeConsole || isatty(c.standardInputFd) == 1 ||
                        (ownConsole && !isDataStream(c.standardInputFd));
    c.textOnDisplay =
        wholeConsole ||
        (c.backend->showsOnStandardOutput() &&
         (isatty(c.standardOutputFd) == 1 || (ownConsole && !isDataStream(c.standardOutputFd))));
    c.clock.realTime = c.backend->realTime();
    c.clock.periodNs = std::llround(1e9 / setup.refreshHz);
    c.clock.unitNs = setup.unitMs ? std::llround(*setup.unitMs * 1e6) : c.clock.periodNs;
    c.clock.originNs = monotonicNs();
    // The text screen starts with the cursor at the top left: a terminal
    // shows the program's text at its own cursor, which the state need not
    // know.
    takeOverScreen(c.display, StartScreen{});
    // The run changes pixels only through the adapter's rules, which list them.
    c.display.pixelLog.complete = true;
    c.backend->start(c.display, DisplayStart{c.keysFromDisplay, c.screensaver});
}

std::int64_t displayNowNs() {
    const DisplayClock& clock = console().clock;
    return clock.realTime ? monotonicNs() - clock.originNs : clock.virtualNs;
}

std::int64_t refreshAfterNs(std::int64_t ns) {
    const DisplayClock& clock = console().clock;
    return (ns / clock.periodNs + 1) * clock.periodNs;
}

std::int64_t nextRefreshNs() { return refreshAfterNs(displayNowNs()); }

void finishRecorders(std::int64_t endNs) {
    Console& c = console();
    for (auto& sink : c.sinks) {
        sink->finish(endNs);
        if (sink->failed()) c.recordingLost = true;
    }
    c.sinks.clear();
}

namespace {

// How often a wait for standard output looks at the keyboard for Esc.
constexpr int kStalledOutputLookMs = 100;

// Waits until standard output can take bytes. False when the run must not
// wait any longer: an ending signal came, the display saw the run end, Esc
// waits in the type-ahead, or standard output was given up earlier in the
// run.
bool waitForStandardOutput(Console& c) {
    for (;;) {
        if (pendingEndingSignal() != 0 || (c.backend && c.backend->endingSeen())) return false;
        pollfd fds[2] = {{c.standardOutputFd, POLLOUT, 0}, {signalWakeFd(), POLLIN, 0}};
        const int timeoutMs = c.standardOutputGivenUp ? 0 : kStalledOutputLookMs;
        const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeoutMs);
        if (ready < 0 && errno != EINTR) return true;  // the write tells what is wrong
        if (ready > 0 && fds[0].revents != 0) return true;
        if (c.standardOutputGivenUp) return false;
        // Nothing reads standard output. Esc still ends the run: the text
        // is given up from now on, rather than leave the run waiting for a
        // reader that may never come.
        KeySource* keys = c.keysFromDisplay && c.backend ? c.backend->keys() : nullptr;
        if (keys && keys->escapeWaiting()) {
            c.standardOutputGivenUp = true;
            return false;
        }
    }
}

}  // namespace

void writeStandardOutput(std::string_view bytes) {
    Console& c = console();
    if (c.standardOutputCapture) {
        c.standardOutputCapture->append(bytes);
        return;
    }
    while (!bytes.empty()) {
        // Standard output may be a pipe nobody reads: the write waits in
        // poll, where a signal or Esc can end the wait, and writes no more
        // than a pipe takes without blocking once poll has said it has room.
        if (!waitForStandardOutput(c)) {
            if (c.standardOutputGivenUp && c.standardOutputError == 0) {
                c.standardOutputError = EAGAIN;
            }
            return;
        }
        const ssize_t n =
            write(c.standardOutputFd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // A full or closed output loses the text: the run goes on, and
            // its end says so. (A pipe without a reader raises SIGPIPE,
            // which decides on its own.)
            const int error = n < 0 ? errno : EIO;
            if (c.standardOutputError == 0 && error != EPIPE) c.standardOutputError = error;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace starfield
