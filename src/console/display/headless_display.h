#pragma once
// The display that shows nothing (--display=none). It keeps virtual time,
// so a run of any length takes only its computation, and has no keyboard:
// keys come from redirected standard input.
#include "console/display_backend.h"

class HeadlessDisplay final : public DisplayBackend {
public:
    const char* name() const override { return "none"; }
};
