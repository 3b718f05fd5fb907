#pragma once
// Names for the cases of parameterised tests that say what each case is and
// stay the same from build to build. Left to itself, GoogleTest names a case
// by its index and prints a parameter it cannot print as a dump of its
// bytes, padding and pointers included.
#include <cctype>
#include <string>
#include <string_view>

namespace starfield {

// The words as one name, each word capitalised ("Shift gives the capital"
// becomes "ShiftGivesTheCapital"), since a test's name may hold only
// letters, digits and underscores.
inline std::string testNameOf(std::string_view words) {
    std::string name;
    bool wordStart = true;
    for (const char c : words) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return name;
}

}  // namespace starfield
