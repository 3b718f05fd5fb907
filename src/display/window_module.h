#pragma once
// The window display lives in a module of its own, loaded only when a run
// asks for a window.
#include <memory>
#include <string>

#include "display/display_choice.h"
#include "host/display_backend.h"

namespace starfield {

// Loads the module that lies beside the program (or where it is installed)
// and opens the window (or takes the one given), or leaves `error` saying
// why it cannot.
std::unique_ptr<DisplayBackend> loadWindowDisplay(GivenWindow given, bool fullScreen,
                                                  std::string& error);

// The module's entry, looked up by name after loading it: the window's id,
// 0 for a window of its own, whether to draw in the root window, and
// whether a window of its own opens full screen.
extern "C" using OpenWindowDisplayEntry =
    DisplayBackend * (*)(std::string * error, std::uint32_t windowId, bool root, bool fullScreen);
constexpr const char* kOpenWindowDisplayEntry = "starfieldOpenWindowDisplay";

}  // namespace starfield
