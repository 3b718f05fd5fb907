#pragma once
// Whether a run shows on the terminal, and which file descriptors reach it.
#include <string>

#include "console/display/open_display.h"

enum class TerminalUse {
    none,       // no terminal at all: the display shows nothing
    pictures,   // the terminal display
    keysOnly,   // nothing shown, but keys come from the terminal
    missing,    // a terminal was insisted on and there is none
};

// auto and terminal show on a terminal when there is one (standard output,
// else the controlling terminal); none still takes its keys from a
// terminal that standard input is. The window is not decided here.
TerminalUse chooseTerminalUse(DisplayChoice choice, bool terminalFound,
                              bool standardInputIsTerminal);

struct TerminalFds {
    int output = -1;  // pictures and text go here
    int input = -1;   // keys and the answers to queries come from here, -1: none
    bool outputIsStandardOutput = false;
    // Opened here, closed at the end.
    int opened[2] = {-1, -1};
};

// Standard output if it is a terminal, else /dev/tty; input from standard
// input if it is a terminal, else from the same terminal.
TerminalFds findTerminal();
void closeTerminal(TerminalFds& fds);
