#pragma once
// Choosing and opening the display the run shows on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "display/display_choice.h"
#include "host/display_backend.h"

namespace starfield {

struct OpenedDisplay {
    std::unique_ptr<DisplayBackend> display;
    std::string error;  // why it could not be opened; display is then null
};

// A window of the run's own opens full screen with fullScreen (a screensaver's).
OpenedDisplay openDisplay(DisplayChoice choice, GivenWindow given = {}, bool fullScreen = false);

}  // namespace starfield
