#pragma once
// The page's keyboard events as PC keystrokes: the browser names a key by
// where it sits (KeyboardEvent.code) and by what it types (.key), and the
// window's mapping (display/shared/desktop_keys.h) does the rest.
#include <deque>
#include <string_view>

#include "display/shared/desktop_keys.h"

namespace starfield {

// The modifier bits the page sends with a key.
constexpr unsigned kPageShift = 1;
constexpr unsigned kPageCtrl = 2;
constexpr unsigned kPageAlt = 4;
constexpr unsigned kPageNumLock = 8;
constexpr unsigned kPageRepeat = 16;  // the key is held down: a repeat

// A key press as the shared mapping takes it.
DesktopKey browserKey(std::string_view code, std::string_view key, unsigned modifiers);

enum class PageKeyResult {
    nothing,     // no keystroke: the browser may act on the key
    keystroke,   // a keystroke went into the type-ahead
    fullScreen,  // Alt+Enter: the page switches full screen on or off
};

// What one key press of the page gives, its keystroke appended to the type-ahead.
PageKeyResult pageKeyPress(std::string_view code, std::string_view key, unsigned modifiers,
                           std::deque<Keystroke>& typeAhead);

}  // namespace starfield
