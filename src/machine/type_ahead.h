#pragma once
// The keyboard's type-ahead as a PC's BIOS keeps it: room for 15
// keystrokes, taken out in the order typed. A keystroke typed into a full
// type-ahead is dropped, except Esc, which takes the place of the newest
// keystroke: a burst of keys can delay the end of the run by at most 15
// polls, and never make the user's Esc go missing.
#include <cstddef>
#include <deque>
#include <optional>

#include "machine/keystroke.h"

namespace starfield {

class TypeAhead {
public:
    static constexpr std::size_t kRoom = 15;
    static constexpr std::uint8_t kEscape = 27;

    // A keystroke typed: kept at the back while there is room.
    void type(Keystroke keystroke);
    // The oldest keystroke, taken out; nothing when none waits.
    std::optional<Keystroke> take();
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    bool holdsEscape() const;
    void clear() { keys_.clear(); }

private:
    std::deque<Keystroke> keys_;
};

}  // namespace starfield
