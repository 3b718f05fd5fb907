#pragma once
// Choosing and opening the display the run shows on.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/display_backend.h"

enum class DisplayChoice { automatic, none, terminal, window };

std::optional<DisplayChoice> parseDisplayChoice(std::string_view text);

struct OpenedDisplay {
    std::unique_ptr<DisplayBackend> display;
    std::string error;  // why it could not be opened; display is then null
};

OpenedDisplay openDisplay(DisplayChoice choice);
