#pragma once
// The window display (--display=window): the run shown in one resizable
// window as a VGA monitor would show it, with the window's keyboard.
#include <cstdint>
#include <memory>
#include <string>

#include "host/display_backend.h"

namespace starfield {

// Opens the window (full screen with fullScreen), or draws in the one given
// (windowId, or the root window), or leaves `error` saying why it cannot.
std::unique_ptr<DisplayBackend> openWindowDisplay(std::string& error, std::uint32_t windowId = 0,
                                                  bool root = false, bool fullScreen = false);

}  // namespace starfield
