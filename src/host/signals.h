#pragma once
// The signals that end, suspend or resize the run. The handlers only note
// what came and wake the main loop through a pipe; the run's end does the
// work. Only a second ending signal, which comes when the first could not be
// served, and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) make a
// handler restore the terminal itself, remove the temporary files noted
// (except after a real fault) and end the process.
#include <termios.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace starfield {

// What a signal handler writes when the run cannot reach its normal way out:
// the undo bytes in reverse order, and the line settings to put back.
struct EmergencyRestore {
    int outputFd = -1;
    std::string bytes;
    std::vector<std::pair<int, termios>> lineSettings;
};

struct PendingSignals {
    int ending = 0;  // the signal that ends the run, 0 for none
    bool resized = false;
    bool suspend = false;
    bool continued = false;
};

// Installs the handlers of the ending signals (every signal whose default
// action ends the process; every display has them) and of the crash
// signals, once for the run. Returns false, with errno set, when the
// wake-up pipe cannot be made (no free descriptor): the run cannot then be
// set up, since a signal would end it with the terminal left as it was.
bool installSignalHandlers();
// Installs the handlers of SIGTSTP, SIGCONT and SIGWINCH too, for a display
// that acts on them. Their wake-ups need installSignalHandlers first.
void installSuspendAndResizeHandlers();
// Gives SIGTSTP, SIGCONT and SIGWINCH back their default actions, once the
// display that acted on them has handed the terminal back. The ending
// signals stay with the run until it has ended.
void removeSuspendAndResizeHandlers();

// The first ending signal that came, 0 for none.
int pendingEndingSignal();

// The read end of the wake-up pipe, for poll.
int signalWakeFd();

// Returns what came since the last call. It reads only flags and makes no
// system call, so the frame loop may ask as often as it likes.
PendingSignals takePendingSignals();

// Empties the wake-up pipe, once a wait has seen it readable.
void drainSignalWake();

// What a handler writes on a second ending signal; replaced whenever the
// terminal changes.
void publishEmergencyRestore(EmergencyRestore restore);

// The progress line that a handler blanks on the way out when the run
// cannot reach its normal end: its descriptor and the columns it takes now
// (0 when nothing is on it).
void publishProgressLine(int fd, std::size_t columns);

// A temporary file (a recording's, under its hidden name) that a handler
// removes when it ends the process at once: on a crash signal sent from
// outside, or on a second ending signal. The run's own end finishes it as
// usual. Up to eight are noted at a time, each path shorter than PATH_MAX.
void noteTemporaryFile(const std::string& path);
// Called once the file was put in place or removed, so that no handler
// touches it any more.
void forgetTemporaryFile(const std::string& path);

// Stops the process for SIGTSTP with its default action; returns on SIGCONT.
// It does not stop when a SIGCONT came since the suspend was taken.
void stopForSuspend();

}  // namespace starfield
