#include "host/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace starfield {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

namespace {

// These are the signals whose default action ends the process (signal(7)),
// apart from the crash signals and SIGKILL, which no handler can take. The
// real-time signals are added when the handlers are installed.
constexpr std::array kEndingSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGTRAP,  SIGPIPE,
                                       SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                       SIGXFSZ, SIGIO,   SIGPWR,  SIGSYS,    SIGSTKFLT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array kOtherSignals = {SIGWINCH, SIGTSTP, SIGCONT};

// The flags are lock-free atomics, so that a handler may set them and the
// loop take them.
std::atomic<int> endingSignal{0};
std::atomic<bool> resizedFlag{false};
std::atomic<bool> suspendFlag{false};
std::atomic<bool> continuedFlag{false};
// Every SIGCONT counts here, so that a stop asked for before one came can
// tell that it has been continued already.
std::atomic<unsigned> continueCount{0};
unsigned continueCountAtSuspend = 0;
int wakePipe[2] = {-1, -1};
bool installed = false;
bool othersInstalled = false;

// Every restore ever published stays alive, since a handler may still be
// reading an old one.
std::vector<std::unique_ptr<EmergencyRestore>> publishedRestores;
std::atomic<const EmergencyRestore*> emergency{nullptr};

struct sigaction previous[NSIG];
bool handled[NSIG];

// The temporary files that a handler removes before it ends the process at
// once. A handler reads a slot only once it is marked used, and the path is
// written before the mark, so a slot is never read half written.
struct TemporaryFileSlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
TemporaryFileSlot temporaryFiles[8];

// A crash from a stack overflow still needs a stack to restore the terminal on.
alignas(16) char crashStack[64 * 1024];

void wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakePipe[1], &byte, 1);
    errno = saved;
}

// The progress line on standard error, which a handler blanks: its
// descriptor and the columns it takes now (0 for none).
std::atomic<int> progressFd{-1};
std::atomic<int> progressColumns{0};

void eraseProgressLine() {
    static constexpr char kBlanks[] =
        "                                                                ";
    const int fd = progressFd.load();
    int left = progressColumns.load();
    if (fd < 0 || left <= 0) return;
    [[maybe_unused]] ssize_t n = write(fd, "\r", 1);
    while (left > 0) {
        const int chunk = std::min(left, static_cast<int>(sizeof kBlanks) - 1);
        if (write(fd, kBlanks, static_cast<std::size_t>(chunk)) <= 0) return;
        left -= chunk;
    }
    n = write(fd, "\r", 1);
}

void restoreTerminal() {
    eraseProgressLine();
    if (const EmergencyRestore* r = emergency.load()) {
        std::size_t done = 0;
        while (done < r->bytes.size()) {
            const ssize_t n = write(r->outputFd, r->bytes.data() + done, r->bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        for (const auto& [fd, settings] : r->lineSettings) tcsetattr(fd, TCSANOW, &settings);
    }
}

void removeTemporaryFiles() {
    for (const TemporaryFileSlot& slot : temporaryFiles) {
        if (slot.used.load()) unlink(slot.path);
    }
}

// The run is stuck: restore the terminal here, remove what was left half
// made, and die by the signal that asked first.
void restoreAndDie(int signalNumber) {
    restoreTerminal();
    removeTemporaryFiles();
    signal(signalNumber, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

// A crash signal restores the terminal and then goes to the action that was
// there before (the default's core dump, or a sanitizer's report of a real
// fault); one sent from outside goes to the default. The signal is raised
// again and is delivered once this handler returns. A signal sent from
// outside (kill -SEGV to have a core dump) leaves the program's memory
// sound, so the temporary files it names are removed too; after a real
// fault that memory is not to be trusted with a path to remove.
void onCrash(int signalNumber, siginfo_t* info, void*) {
    restoreTerminal();
    const bool sent = info == nullptr || info->si_code <= 0;
    if (sent) {
        removeTemporaryFiles();
        signal(signalNumber, SIG_DFL);
    } else {
        sigaction(signalNumber, &previous[signalNumber], nullptr);
    }
    raise(signalNumber);
}

void onSignal(int signalNumber) {
    switch (signalNumber) {
        case SIGWINCH: resizedFlag = true; break;
        case SIGTSTP: suspendFlag = true; break;
        case SIGCONT:
            // As the kernel does with a stop signal not yet acted on, a
            // SIGCONT cancels a suspend the loop has not taken yet.
            suspendFlag = false;
            continuedFlag = true;
            continueCount.fetch_add(1);
            break;
        default:
            int first = 0;
            if (endingSignal.compare_exchange_strong(first, signalNumber)) {
                // The signal is noted, and the run ends through its one way out.
            } else if (signalNumber != SIGPIPE) {
                // The first signal was not served, so the loop is stuck somewhere.
                restoreAndDie(first);
            }
            break;
    }
    wake();
}

void handle(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Without SA_RESTART a blocked write or wait comes back to the loop.
    action.sa_flags = 0;
    sigaction(signalNumber, &action, &previous[signalNumber]);
    handled[signalNumber] = true;
}

void handleCrash(int signalNumber, int flags) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | flags;
    sigaction(signalNumber, &action, &previous[signalNumber]);
    handled[signalNumber] = true;
}

void unhandle(int signalNumber) {
    if (!handled[signalNumber]) return;
    sigaction(signalNumber, &previous[signalNumber], nullptr);
    handled[signalNumber] = false;
}

template <typename Visit>
void forEachEndingSignal(Visit visit) {
    for (int s : kEndingSignals) visit(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) visit(s);
}

}  // namespace

bool installSignalHandlers() {
    if (installed) return true;
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    forEachEndingSignal(handle);
    stack_t alternate{};
    alternate.ss_sp = crashStack;
    alternate.ss_size = sizeof crashStack;
    const bool haveStack = sigaltstack(&alternate, nullptr) == 0;
    for (int s : kCrashSignals) handleCrash(s, haveStack ? SA_ONSTACK : 0);
    installed = true;
    return true;
}

void installSuspendAndResizeHandlers() {
    if (othersInstalled) return;
    for (int s : kOtherSignals) handle(s);
    othersInstalled = true;
}

void removeSuspendAndResizeHandlers() {
    if (!othersInstalled) return;
    for (int s : kOtherSignals) unhandle(s);
    othersInstalled = false;
}

int pendingEndingSignal() { return endingSignal.load(); }

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWake() {
    char drain[64];
    while (read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

PendingSignals takePendingSignals() {
    PendingSignals p;
    p.ending = endingSignal;
    p.resized = resizedFlag.exchange(false);
    p.suspend = suspendFlag.exchange(false);
    if (p.suspend) continueCountAtSuspend = continueCount.load();
    p.continued = continuedFlag.exchange(false);
    return p;
}

void publishEmergencyRestore(EmergencyRestore restore) {
    publishedRestores.push_back(std::make_unique<EmergencyRestore>(std::move(restore)));
    emergency.store(publishedRestores.back().get());
}

void publishProgressLine(int fd, std::size_t columns) {
    progressFd.store(fd);
    progressColumns.store(static_cast<int>(std::min<std::size_t>(columns, 4096)));
}

void noteTemporaryFile(const std::string& path) {
    if (path.size() >= PATH_MAX) return;
    for (TemporaryFileSlot& slot : temporaryFiles) {
        if (slot.used.load()) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.used.store(true);
        return;
    }
}

void forgetTemporaryFile(const std::string& path) {
    for (TemporaryFileSlot& slot : temporaryFiles) {
        if (slot.used.load() && path == slot.path) slot.used.store(false);
    }
}

void stopForSuspend() {
    struct sigaction ours {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGTSTP, &standard, &ours);
    // A SIGCONT that came while the terminal was being handed back has
    // already continued the run: stopping now would stop it for good.
    if (continueCount.load() == continueCountAtSuspend) raise(SIGTSTP);  // stops here until SIGCONT
    sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace starfield
