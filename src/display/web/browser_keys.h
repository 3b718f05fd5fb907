#pragma once
// The page's keyboard events as PC keystrokes: the browser names a key by
// where it sits (KeyboardEvent.code) and by what it types (.key), and the
// window's mapping (display/shared/desktop_keys.h) does the rest. The
// program decides here, for the page, which keys are its own and which stay
// the browser's; the page only passes the event on.
#include <deque>
#include <string_view>

#include "display/shared/desktop_keys.h"

namespace starfield {

// The modifier bits the page sends with a key, as the event reports them.
constexpr unsigned kPageShift = 1;
constexpr unsigned kPageCtrl = 2;
constexpr unsigned kPageAlt = 4;
constexpr unsigned kPageNumLock = 8;
constexpr unsigned kPageRepeat = 16;  // the key is held down: a repeat
constexpr unsigned kPageMeta = 32;
// getModifierState('AltGraph'): the key types its layout's third character
// (on Windows the browser reports Ctrl and Alt with it as well).
constexpr unsigned kPageAltGraph = 64;

// A key press as the shared mapping takes it.
DesktopKey browserKey(std::string_view code, std::string_view key, unsigned modifiers);

enum class PageKeyResult {
    modifier,    // Shift, Ctrl, Alt, the locks on their own: not a key at all
    browsers,    // the browser's own key (Ctrl, Meta or Alt with a key, F1 to
                 // F12, Tab): the page leaves it to the browser
    nothing,     // a key that gives no keystroke (a dead key, a character
                 // code page 437 lacks)
    keystroke,   // a keystroke went into the type-ahead
    fullScreen,  // Alt+Enter: the page switches full screen on or off
};

// What one key press of the page gives, its keystroke appended to the type-ahead.
PageKeyResult pageKeyPress(std::string_view code, std::string_view key, unsigned modifiers,
                           std::deque<Keystroke>& typeAhead);

}  // namespace starfield
