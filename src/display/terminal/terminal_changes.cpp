/*
 * Keeps an ordered record of terminal changes and plays it forwards or backwards through the port
 * it is given. A new change is sent first and then appended, so list order is the order of
 * application. The emergency restore is a snapshot, to be taken again once the record changes.
 */
#include "display/terminal/terminal_changes.h"

#include <algorithm>

namespace starfield {

void TerminalChanges::run(TerminalPort& port, const Change& change, bool undo) {
    if (change.lineSettings) {
        port.setLineSettings(change.fd, undo ? change.found : change.wanted);
    } else {
        port.send(undo ? change.undo : change.apply);
    }
}

TerminalChanges::Id TerminalChanges::make(TerminalPort& port, std::string apply, std::string undo) {
    // Ids count up from 1, so 0 matches no change.
    Change change{nextId_++, false, std::move(apply), std::move(undo)};
    run(port, change, false);
    changes_.push_back(std::move(change));
    return changes_.back().id;
}

TerminalChanges::Id TerminalChanges::makeLineSettings(TerminalPort& port, int fd,
                                                      const termios& found, const termios& wanted) {
    Change change{nextId_++, true, {}, {}, fd, found, wanted};
    run(port, change, false);
    changes_.push_back(std::move(change));
    return changes_.back().id;
}

void TerminalChanges::changeLineSettings(TerminalPort& port, Id id, const termios& wanted) {
    for (Change& c : changes_) {
        if (c.id != id || !c.lineSettings) continue;
        // `found` stays untouched, so an undo still returns to the settings from before the first
        // change.
        c.wanted = wanted;
        run(port, c, false);
    }
}

void TerminalChanges::undo(TerminalPort& port, Id id) {
    const auto at = std::find_if(changes_.begin(), changes_.end(),
                                 [id](const Change& c) { return c.id == id; });
    // An unknown or already undone id sends nothing.
    if (at == changes_.end()) return;
    run(port, *at, true);
    changes_.erase(at);
}

bool TerminalChanges::holds(Id id) const {
    return std::any_of(changes_.begin(), changes_.end(),
                       [id](const Change& c) { return c.id == id; });
}

void TerminalChanges::undoAll(TerminalPort& port, bool keep) {
    for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) run(port, *c, true);
    // With keep, `holds` stays true for changes that are currently undone.
    if (!keep) changes_.clear();
}

void TerminalChanges::redoAll(TerminalPort& port) {
    for (const Change& c : changes_) run(port, c, false);
}

EmergencyRestore TerminalChanges::emergencyRestore(int outputFd) const {
    EmergencyRestore restore;
    restore.outputFd = outputFd;
    // Made as A then B, the bytes read undo B, undo A; line settings are gathered apart, losing
    // their order relative to the bytes.
    for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) {
        if (c->lineSettings) {
            restore.lineSettings.emplace_back(c->fd, c->found);
        } else {
            restore.bytes += c->undo;
        }
    }
    return restore;
}

}  // namespace starfield
