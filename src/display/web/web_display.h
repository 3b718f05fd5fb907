#pragma once
// The web display: the run shown on the page's canvas, as the window shows
// it, with the page's keyboard.
#include <memory>

#include "console/display_backend.h"

std::unique_ptr<DisplayBackend> openWebDisplay();
