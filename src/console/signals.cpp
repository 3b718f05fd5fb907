/*
 * Carries signals from handlers to the main loop: a handler sets an atomic flag and writes a byte
 * to a pipe, and the loop wakes on the pipe's read end and takes the flags. The loop should drain
 * the pipe before it takes the flags; the other way round, a signal arriving in between could lose
 * its wake-up. A further ending signal while the first is still noted restores the terminal from
 * the last published restore and ends the process, except for SIGPIPE.
 */
#include "console/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <memory>
#include <vector>

#include "console/run_end.h"

// An atomic that used a lock could deadlock in a handler that interrupted the lock's holder.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

namespace {

constexpr std::array kEndingSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE};
constexpr std::array kOtherSignals = {SIGWINCH, SIGTSTP, SIGCONT};

// Lock-free atomics, so a handler may set them and the loop take them.
std::atomic<int> endingSignal{0};
std::atomic<bool> resizedFlag{false};
std::atomic<bool> suspendFlag{false};
std::atomic<bool> continuedFlag{false};
int wakePipe[2] = {-1, -1};
bool installed = false;
bool othersInstalled = false;

// Every restore ever published stays alive: a handler may be reading an old one.
std::vector<std::unique_ptr<EmergencyRestore>> publishedRestores;
std::atomic<const EmergencyRestore*> emergency{nullptr};

// The actions found at installation, indexed by signal number, for removeSignalHandlers to put
// back.
struct sigaction previous[NSIG];

// The interrupted code may be about to read errno, so it is preserved. A failed write to a full
// pipe does no harm: the bytes already in it wake the loop.
void wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
}

void restoreAndDie(int signalNumber) {
    if (const EmergencyRestore* r = emergency.load()) {
        std::size_t done = 0;
        while (done < r->bytes.size()) {
            const ssize_t n = write(r->outputFd, r->bytes.data() + done, r->bytes.size() - done);
            // Gives up on the output but still goes on to the line settings.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        for (const auto& [fd, settings] : r->lineSettings) tcsetattr(fd, TCSANOW, &settings);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void onSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGWINCH: resizedFlag = true; break;
        case SIGTSTP: suspendFlag = true; break;
        case SIGCONT: continuedFlag = true; break;
        default:
            if (endingSignal.load() == 0) {
                endingSignal = signalNumber;
            } else if (signalNumber != SIGPIPE) {
                // The first was not served: the loop is stuck somewhere.
                restoreAndDie(signalNumber);
            }
            break;
    }
    wake();
}

void handle(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocked write or wait comes back to the loop
    sigaction(signalNumber, &action, &previous[signalNumber]);
}

}  // namespace

// May be called again with true to add the resize and suspend handlers later. The two flags keep a
// repeated call from saving onSignal itself as the previous action.
bool installSignalHandlers(bool suspendAndResize) {
    if (!installed) {
        // Non-blocking matters at both ends: a handler must not hang on a full pipe, and
        // drainSignalWake ends when the pipe is empty.
        if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        for (int s : kEndingSignals) handle(s);
        installed = true;
    }
    if (suspendAndResize && !othersInstalled) {
        for (int s : kOtherSignals) handle(s);
        othersInstalled = true;
    }
    return true;
}

void removeSignalHandlers() {
    if (othersInstalled) {
        for (int s : kOtherSignals) sigaction(s, &previous[s], nullptr);
        othersInstalled = false;
    }
    if (!installed) return;
    for (int s : kEndingSignals) sigaction(s, &previous[s], nullptr);
    installed = false;
}

void serveEndingSignal() {
    if (const int s = endingSignal.load()) endProgramBySignal(s);
}

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWake() {
    char drain[64];
    while (read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

PendingSignals takePendingSignals() {
    PendingSignals p;
    // Read without clearing, so that a later ending signal still counts as the second. The other
    // flags are exchanged in one step, which keeps a signal arriving meanwhile for the next call.
    p.ending = endingSignal;
    p.resized = resizedFlag.exchange(false);
    p.suspend = suspendFlag.exchange(false);
    p.continued = continuedFlag.exchange(false);
    return p;
}

void publishEmergencyRestore(EmergencyRestore restore) {
    publishedRestores.push_back(std::make_unique<EmergencyRestore>(std::move(restore)));
    // Stored only once the object is complete, since a handler may load the pointer at any moment.
    emergency.store(publishedRestores.back().get());
}

// Our handler would merely note the signal, so the default action takes its place for the stop and
// is replaced again after the process continues.
void stopForSuspend() {
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}
