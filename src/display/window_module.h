#pragma once
// The window display lives in a module of its own, loaded only when a run
// asks for a window.
#include <memory>
#include <string>

#include "host/display_backend.h"

namespace starfield {

// Loads the module that lies beside the program (or where it is installed)
// and opens the window, or leaves `error` saying why it cannot.
std::unique_ptr<DisplayBackend> loadWindowDisplay(std::string& error);

// The module's entry, looked up by name after loading it.
extern "C" using OpenWindowDisplayEntry = DisplayBackend * (*)(std::string * error);
constexpr const char* kOpenWindowDisplayEntry = "starfieldOpenWindowDisplay";

}  // namespace starfield
