#pragma once
// The command tail: the text after the program's name.
#include <string>
#include <string_view>

namespace starfield {

// commandTail gives the tail with its leading blanks dropped, cut at a CR or
// NUL, and its small letters a to z made capitals.
std::string commandTail();

// normaliseTail applies the same rule to a given tail.
std::string normaliseTail(std::string_view tail);

}  // namespace starfield
