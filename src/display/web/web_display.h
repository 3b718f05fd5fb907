#pragma once
// The web display: the run shown on the page's canvas as the window shows
// it, with the page's keyboard. The page is the whole console: there is no
// standard input or output beside it.
#include <memory>

#include "host/display_backend.h"

namespace starfield {

std::unique_ptr<DisplayBackend> openWebDisplay();

}  // namespace starfield
