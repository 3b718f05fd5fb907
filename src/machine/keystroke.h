#pragma once
// A keystroke as the PC keyboard reports it: a character code, and the
// key's extended code.
#include <cstdint>

namespace starfield {

struct Keystroke {
    std::uint8_t character;  // 0 for a key without a character
    std::uint8_t extended;   // the PC keyboard code of the key
};

}  // namespace starfield
