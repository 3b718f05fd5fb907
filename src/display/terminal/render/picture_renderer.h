#pragma once
// Turns the emulated graphics screen into terminal output: real pixels
// through sixel or the kitty graphics protocol where the terminal has one,
// else Unicode cells, centred in the terminal in the 4:3 shape of the
// screen. After the first picture only what changed is sent.
#include <cstdint>
#include <memory>
#include <string>

#include "display/terminal/render/terminal_capabilities.h"
#include "machine/display_state.h"

namespace starfield {

class PictureRenderer {
public:
    PictureRenderer();
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    // Lays the picture out for this terminal; the next picture goes out whole.
    void configure(const TerminalCapabilities& capabilities);

    // Appends to `out` what brings the terminal from the last picture sent to
    // this one (all of it after configure, or with whole), in synchronized-
    // output brackets where the terminal has them.
    void render(const DisplayState& display, std::string& out, bool whole = false);

    // Appends what removes every trace of the renderer from the terminal
    // (kitty images deleted, a half-sent image ended), for the way out.
    void appendCleanup(std::string& out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace starfield
