#pragma once
// Every change the program makes to the terminal, each with its undo, so
// that one way out can put the terminal back exactly as it was found: the
// changes are undone in reverse order. A suspend undoes them all and the
// resume makes them again.
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/signals.h"

namespace starfield {

// Where the changes go: the terminal's output and its line settings. Tests
// put a recorder here.
class TerminalPort {
public:
    virtual ~TerminalPort() = default;
    virtual void send(std::string_view bytes) = 0;
    virtual void setLineSettings(int fd, const termios& settings) = 0;
};

class TerminalChanges {
public:
    using Id = int;

    // Output that switches something on, and the output that switches it off.
    Id make(TerminalPort& port, std::string apply, std::string undo);
    // New line settings for `fd`; `found` comes back on undo.
    Id makeLineSettings(TerminalPort& port, int fd, const termios& found, const termios& wanted);

    // Line settings `id` become `wanted`, now and at every redo.
    void changeLineSettings(TerminalPort& port, Id id, const termios& wanted);

    // Undoes one change now and forgets it.
    void undo(TerminalPort& port, Id id);
    bool holds(Id id) const;

    // Undoes every change, latest first. With keep they are remembered so
    // that redoAll can make them again (suspend and resume).
    void undoAll(TerminalPort& port, bool keep = false);
    void redoAll(TerminalPort& port);

    bool empty() const { return changes_.empty(); }

    // The undo of everything, for a signal handler: bytes and line settings.
    EmergencyRestore emergencyRestore(int outputFd) const;

private:
    struct Change {
        Id id;
        bool lineSettings;
        std::string apply;
        std::string undo;
        int fd = -1;
        termios found{};
        termios wanted{};
    };
    static void run(TerminalPort& port, const Change& change, bool undo);

    std::vector<Change> changes_;
    Id nextId_ = 1;
};

}  // namespace starfield
