#pragma once
// The screen services are the only operations that touch the display. Each
// one either does what it is asked or ends the run through fatalError(5).
#include <cstdint>
#include <string_view>

#include "compat/cxx20.h"
#include "machine/display_state.h"
#include "services/run_end.h"

namespace starfield {

using Where = SourceLocation;

// The display state that the screen services work on, which is the
// console's. The reference lets plotPixel, the hot path, stay inline while
// the layers above the services never see the console itself.
extern DisplayState& screenState;

void setScreenMode(std::int16_t mode, Where where = Where::current());
void setTextColour(std::int16_t foreground, Where where = Where::current());
void moveCursor(std::int16_t row, std::int16_t column, Where where = Where::current());
void printText(std::string_view text);
void printLine(std::string_view text);
void printNumberLine(std::int16_t value);

// plotPixel is the hot path: it is a bounds test and one byte store.
inline void plotPixel(std::int16_t x, std::int16_t y, std::int16_t colour,
                      Where where = Where::current()) {
    DisplayState& display = screenState;
    if (!display.mode->graphics) fatalError(kIllegalFunctionCall, Service::plotPixel, where);
    plotInViewPort(display, x, y, colour);
}

// holdPicture holds the picture: it is shown at the next refresh of the
// display clock and kept on view for `units` delay units (none for 0 or
// less).
void holdPicture(std::int16_t units);

}  // namespace starfield
