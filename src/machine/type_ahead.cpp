#include "machine/type_ahead.h"

#include <algorithm>

namespace starfield {

void TypeAhead::type(Keystroke keystroke) {
    if (keys_.size() < kRoom) {
        keys_.push_back(keystroke);
        return;
    }
    // When the type-ahead is full, only Esc gets in, in place of the newest
    // keystroke, unless that is an Esc already.
    if (keystroke.character == kEscape && keys_.back().character != kEscape) {
        keys_.back() = keystroke;
    }
}

std::optional<Keystroke> TypeAhead::take() {
    if (keys_.empty()) return std::nullopt;
    const Keystroke k = keys_.front();
    keys_.pop_front();
    return k;
}

bool TypeAhead::holdsEscape() const {
    return std::any_of(keys_.begin(), keys_.end(),
                       [](const Keystroke& k) { return k.character == kEscape; });
}

}  // namespace starfield
