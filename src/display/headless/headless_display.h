#pragma once
// The display that shows nothing (--display=none). It keeps virtual time,
// so a run of any length takes only its computation, and has no keyboard:
// keys come from redirected standard input. Its screen is still real (the
// recorders see it): when standard output is a terminal the program's text
// goes onto that screen, as it would onto any display's, and otherwise to
// standard output.
#include "host/display_backend.h"

namespace starfield {

class HeadlessDisplay final : public DisplayBackend {
public:
    const char* name() const override { return "none"; }
    bool showsOnStandardOutput() const override { return true; }
};

}  // namespace starfield
