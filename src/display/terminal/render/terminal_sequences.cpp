#include "display/terminal/render/terminal_sequences.h"

#include <charconv>

namespace starfield {

void appendDecimal(std::string& out, int value) {
    // Nearly all are colour numbers and counts below 1000 (sixel writes
    // thousands a picture): digit by digit, without a general conversion.
    if (value >= 0 && value < 1000) {
        if (value >= 100) out += static_cast<char>('0' + value / 100);
        if (value >= 10) out += static_cast<char>('0' + value / 10 % 10);
        out += static_cast<char>('0' + value % 10);
        return;
    }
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
