#include "display/terminal/render/terminal_sequences.h"

#include <charconv>

namespace starfield {

void appendDecimal(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

int decimalLength(int value) {
    int digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

}  // namespace starfield
