#pragma once
// Where keystrokes come from when standard input is the console: a terminal,
// a window. Each source reports keystrokes as the PC keyboard does (a
// character code, and the key's extended code), and the keyboard service
// turns them into key strings, so every source obeys one set of rules.
#include <cstdint>
#include <optional>

#include "machine/keystroke.h"

namespace starfield {

class KeySource {
public:
    virtual ~KeySource() = default;
    // takeKeystroke takes at most one keystroke out of the type-ahead; later
    // ones stay for later calls. A waitNs above 0 means that nothing else
    // happened since the previous poll, so the source may wait that long
    // for a key (and takes one the moment it comes); with 0 it answers at
    // once.
    virtual std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) = 0;
    // escapeWaiting reads what came, without waiting, and tells whether an
    // Esc waits in the type-ahead, where it stays. A wait that the keyboard
    // does not end by itself (standard output that nobody reads) asks this
    // now and then.
    virtual bool escapeWaiting() { return false; }
    // discardTypeAhead empties the type-ahead.
    virtual void discardTypeAhead() = 0;
    // waitForKeystroke waits as long as it takes for one keystroke and takes
    // it. It returns early when an ending signal came or the display saw the
    // run end.
    virtual void waitForKeystroke() = 0;
};

}  // namespace starfield
