// The signals that end the run: every signal whose default action ends the
// process is taken by a handler (so that the terminal is restored and the
// recordings finished), and one that ends the process at once removes the
// recording's temporary files first. Each case runs in a child process of
// its own, since it installs handlers and raises signals.
#include "host/signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

namespace starfield {

namespace {

struct ChildEnd {
    bool bySignal = false;
    int number = 0;       // the signal, or the exit status
    std::string written;  // what the child wrote on its pipe
};

// Runs `body` in a child with no core dumps; a child that stops is killed.
ChildEnd runInChild(const std::function<void(int pipeFd)>& body) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        body(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    // The child writes a few bytes at most, which the pipe holds until it
    // is read after the child's end.
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) kill(pid, SIGKILL);
    ChildEnd end;
    char chunk[256];
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) > 0;) end.written.append(chunk, n);
    close(channel[0]);
    end.bySignal = WIFSIGNALED(status);
    end.number = end.bySignal ? WTERMSIG(status) : WEXITSTATUS(status);
    return end;
}

// Whether the signal's default action ends the process, found by raising it.
bool endsTheProcessByDefault(int number) {
    const ChildEnd end = runInChild([number](int) {
        signal(number, SIG_DFL);
        sigset_t unblock;
        sigemptyset(&unblock);
        sigaddset(&unblock, number);
        sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
        raise(number);
    });
    return end.bySignal && end.number == number;
}

// The signals the C library keeps for itself (between the classic ones and
// SIGRTMIN) are not the program's to handle.
bool reservedByTheLibrary(int number) { return number > SIGSYS && number < SIGRTMIN; }

TEST(Signals, EverySignalThatEndsTheProcessIsHandled) {
    int ending = 0;
    for (int number = 1; number <= SIGRTMAX; ++number) {
        if (number == SIGKILL || reservedByTheLibrary(number)) continue;
        if (!endsTheProcessByDefault(number)) continue;
        ++ending;
        // An ending signal is noted for the run's one way out; a crash
        // signal restores the terminal in its handler before the process
        // dies by it. The restore here writes "restored" on the pipe.
        const ChildEnd end = runInChild([number](int pipeFd) {
            if (!installSignalHandlers()) _exit(3);
            EmergencyRestore restore;
            restore.outputFd = pipeFd;
            restore.bytes = "restored";
            publishEmergencyRestore(restore);
            raise(number);
            if (pendingEndingSignal() == number) {
                [[maybe_unused]] const ssize_t n = write(pipeFd, "noted", 5);
            }
        });
        const bool noted = !end.bySignal && end.number == 0 && end.written == "noted";
        const bool restoredThenEnded =
            end.bySignal && end.number == number && end.written == "restored";
        EXPECT_TRUE(noted || restoredThenEnded)
            << "signal " << number << " (" << strsignal(number)
            << "): " << (end.bySignal ? "died by " : "exit status ") << end.number << ", wrote '"
            << end.written << "'";
    }
    // SIGHUP to SIGSYS but the stops and those ignored, and 30 or so real-time
    // signals: a search that found few would be looking wrong.
    EXPECT_GE(ending, 40);
}

// Makes a file to stand for a recording's temporary one.
std::string madeFile(const char* name) {
    std::string path = testing::TempDir() + name + std::to_string(getpid());
    if (std::FILE* f = std::fopen(path.c_str(), "w")) std::fclose(f);
    return path;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(Signals, SentCrashRemovesTheNotedTemporaryFiles) {
    const std::string noted = madeFile("noted-");
    const std::string forgotten = madeFile("forgotten-");
    for (const int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        const ChildEnd end = runInChild([&](int) {
            if (!installSignalHandlers()) _exit(3);
            noteTemporaryFile(noted);
            noteTemporaryFile(forgotten);
            forgetTemporaryFile(forgotten);
            kill(getpid(), number);
        });
        EXPECT_TRUE(end.bySignal && end.number == number) << strsignal(number);
        EXPECT_FALSE(exists(noted)) << strsignal(number) << ": the noted file is left";
        EXPECT_TRUE(exists(forgotten)) << strsignal(number) << ": a forgotten file was removed";
        if (std::FILE* f = std::fopen(noted.c_str(), "w")) std::fclose(f);
    }
    unlink(noted.c_str());
    unlink(forgotten.c_str());
}

// A real fault (the kernel's si_code, here sent as the kernel would) ends at
// once: memory that faulted is not trusted with a path to remove.
TEST(Signals, RealFaultLeavesFilesAlone) {
    const std::string noted = madeFile("fault-");
    const ChildEnd end = runInChild([&](int) {
        if (!installSignalHandlers()) _exit(3);
        noteTemporaryFile(noted);
        siginfo_t info{};
        info.si_signo = SIGSEGV;
        info.si_code = SEGV_MAPERR;
        syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGSEGV, &info);
    });
    EXPECT_FALSE(!end.bySignal && end.number == 0) << "the fault did not end the process";
    EXPECT_TRUE(exists(noted));
    unlink(noted.c_str());
}

// A second ending signal, which comes when the run could not serve the
// first, ends the process at once by the first, the temporary files removed.
TEST(Signals, SecondEndingSignalEndsAtOnce) {
    const std::string noted = madeFile("second-");
    const ChildEnd end = runInChild([&](int pipeFd) {
        if (!installSignalHandlers()) _exit(3);
        EmergencyRestore restore;
        restore.outputFd = pipeFd;
        restore.bytes = "restored";
        publishEmergencyRestore(restore);
        noteTemporaryFile(noted);
        raise(SIGTERM);
        raise(SIGHUP);
    });
    EXPECT_TRUE(end.bySignal && end.number == SIGTERM) << end.number;
    EXPECT_EQ(end.written, "restored");
    EXPECT_FALSE(exists(noted));
    unlink(noted.c_str());
}

// A SIGCONT cancels a suspend that the run has not acted on yet, as the
// kernel discards a stop signal still pending: stopping after it would leave
// the run stopped although it was continued.
TEST(Signals, ContinueBeforeTheSuspendIsTakenCancelsIt) {
    const ChildEnd end = runInChild([](int) {
        if (!installSignalHandlers()) _exit(3);
        installSuspendAndResizeHandlers();
        raise(SIGTSTP);
        raise(SIGCONT);
        const PendingSignals pending = takePendingSignals();
        _exit(pending.suspend ? 1 : pending.continued ? 0 : 2);
    });
    EXPECT_TRUE(!end.bySignal && end.number == 0) << end.bySignal << " " << end.number;
}

// A SIGCONT that comes while the terminal is being handed back for a
// suspend means the run goes on: it does not stop (a stopped child is
// killed by runInChild and would end by SIGKILL).
TEST(Signals, ContinueDuringTheSuspendKeepsTheRunGoing) {
    const ChildEnd end = runInChild([](int) {
        if (!installSignalHandlers()) _exit(3);
        installSuspendAndResizeHandlers();
        raise(SIGTSTP);
        if (!takePendingSignals().suspend) _exit(1);
        raise(SIGCONT);
        stopForSuspend();
        _exit(0);
    });
    EXPECT_TRUE(!end.bySignal && end.number == 0) << end.bySignal << " " << end.number;
}

}  // namespace

}  // namespace starfield
