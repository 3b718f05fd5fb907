#pragma once
// The window display (--display=window): the run shown in one resizable
// window as a VGA monitor would show it, with the window's keyboard.
#include <memory>
#include <string>

#include "host/display_backend.h"

namespace starfield {

// Opens the window, or leaves `error` saying why it cannot be opened.
std::unique_ptr<DisplayBackend> openWindowDisplay(std::string& error);

}  // namespace starfield
