#pragma once
// Text from the user (an option's value, a path) as it goes into a message:
// control characters are shown escaped, so that a value can neither colour
// the terminal nor split the message's one line.
#include <string>
#include <string_view>

namespace starfield {

// \e, \n, \r, \t, and \xNN for the other control characters; the rest as it is.
std::string printable(std::string_view text);

}  // namespace starfield
