#pragma once
// The command tail: the text after the program's name.
#include <string>
#include <string_view>

namespace starfield {

// Leading blanks dropped, copied up to a CR or NUL, a..z made capitals.
std::string commandTail();

// The same rule applied to a given tail.
std::string normaliseTail(std::string_view tail);

}  // namespace starfield
