/*
 * Writes decimal integers as bare digits with no closing null, eleven bytes being enough even for
 * -2147483648.
 */
#include "display/terminal/render/terminal_sequences.h"

#include <charconv>

namespace starfield {

char* writeLongDecimal(char* to, int value) {
    return std::to_chars(to, to + kMostDecimalBytes, value).ptr;
}

void appendDecimal(std::string& out, int value) {
    char digits[kMostDecimalBytes];
    out.append(digits, writeDecimal(digits, value));
}

}  // namespace starfield
