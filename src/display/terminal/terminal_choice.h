#pragma once

namespace starfield {
// Which file descriptors reach the terminal a run shows on.

struct TerminalFds {
    int output = -1;  // pictures and text go here
    int input = -1;   // keys and the answers to queries come from here, -1: none
    bool outputIsStandardOutput = false;
    // Opened here, closed at the end.
    int opened[2] = {-1, -1};
};

// Standard output if it is a terminal, else /dev/tty, else (no controlling
// terminal) standard input's terminal; input from standard input if it is a
// terminal, else from the same terminal.
TerminalFds findTerminal();
void closeTerminal(TerminalFds& fds);

}  // namespace starfield
