#pragma once
// The signals that concern the terminal. The handlers only note what came
// and wake the main loop through a pipe; the work is done there. Only a
// second ending signal, which comes when the first could not be served,
// makes a handler restore the terminal itself and end the run.
#include <csignal>

#include "console/display/terminal/terminal_changes.h"

struct PendingSignals {
    int ending = 0;  // the signal that ends the run, 0 for none
    bool resized = false;
    bool suspend = false;
    bool continued = false;
};

// Installs the handlers and the wake-up pipe. Returns false when the pipe
// cannot be made.
bool installTerminalSignals();
void removeTerminalSignals();

// The read end of the wake-up pipe, for poll.
int signalWakeFd();

// What came since the last call (the pipe is emptied).
PendingSignals takePendingSignals();

// What a handler writes on a second ending signal; replaced whenever the
// terminal changes.
void publishEmergencyRestore(EmergencyRestore restore);

// Stops the process for SIGTSTP with its default action; returns on SIGCONT.
void stopForSuspend();
