#include "display/terminal/terminal_choice.h"

#include <fcntl.h>
#include <unistd.h>

namespace starfield {

TerminalFds findTerminal() {
    TerminalFds fds;
    if (isatty(STDOUT_FILENO) == 1) {
        fds.output = STDOUT_FILENO;
        fds.outputIsStandardOutput = true;
    } else {
        int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty < 0 && isatty(STDIN_FILENO) == 1) {
            // No controlling terminal, but standard input is a terminal: the
            // run shows there and takes its keys from it, as from any other.
            tty = open("/proc/self/fd/0", O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        if (tty < 0) return fds;
        if (isatty(tty) != 1) {
            close(tty);
            return fds;
        }
        fds.output = fds.opened[0] = tty;
    }
    if (isatty(STDIN_FILENO) == 1) {
        fds.input = STDIN_FILENO;
    } else if (!fds.outputIsStandardOutput) {
        fds.input = fds.output;
    } else {
        fds.input = fds.opened[1] = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    }
    return fds;
}

void closeTerminal(TerminalFds& fds) {
    for (int& fd : fds.opened) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace starfield
