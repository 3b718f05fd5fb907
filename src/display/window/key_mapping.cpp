/*
 * Sorts SDL key presses into the classes the shared key mapping knows, and turns the event stream
 * into keystrokes. desktopKey() tries the symbol for modifiers first, then the place tables one
 * after another, then the layout's character. translate() passes each press through it and
 * mapKeyPress(), and remembers between events whether the last press already gave its keystroke
 * and whether a right Alt press still waits for text. Events must therefore come in the order SDL
 * queued them, with flush() once no more are at hand.
 */
#include "display/window/key_mapping.h"

#include <optional>

#include "machine/utf8.h"

namespace starfield {

namespace {

// SDL's masks cover the left and the right key alike, so the right Alt key cannot be told apart in
// the result; translate() looks at KMOD_RALT itself.
unsigned modifiersOf(const SDL_Keysym& key) {
    return ((key.mod & KMOD_SHIFT) ? kShift : 0) | ((key.mod & KMOD_CTRL) ? kCtrl : 0) |
           ((key.mod & KMOD_ALT) ? kAlt : 0);
}

// The keys without a character of their own, by their place.
std::optional<NamedKey> namedKeyAt(SDL_Scancode s) {
    // Counts on f1 to f10 following one another in NamedKey as the scancodes do in SDL: F3 is two
    // past F1, so it gives f1 + 2.
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) {
        return static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + (s - SDL_SCANCODE_F1));
    }
    switch (s) {
        case SDL_SCANCODE_F11: return NamedKey::f11;
        case SDL_SCANCODE_F12: return NamedKey::f12;
        case SDL_SCANCODE_HOME: return NamedKey::home;
        case SDL_SCANCODE_UP: return NamedKey::up;
        case SDL_SCANCODE_PAGEUP: return NamedKey::pageUp;
        case SDL_SCANCODE_LEFT: return NamedKey::left;
        case SDL_SCANCODE_RIGHT: return NamedKey::right;
        case SDL_SCANCODE_END: return NamedKey::end;
        case SDL_SCANCODE_DOWN: return NamedKey::down;
        case SDL_SCANCODE_PAGEDOWN: return NamedKey::pageDown;
        case SDL_SCANCODE_INSERT: return NamedKey::insert;
        case SDL_SCANCODE_DELETE: return NamedKey::del;
        case SDL_SCANCODE_RETURN: return NamedKey::enter;
        case SDL_SCANCODE_KP_ENTER: return NamedKey::keypadEnter;
        case SDL_SCANCODE_ESCAPE: return NamedKey::escape;
        case SDL_SCANCODE_BACKSPACE: return NamedKey::backspace;
        case SDL_SCANCODE_TAB: return NamedKey::tab;
        case SDL_SCANCODE_PRINTSCREEN: return NamedKey::printScreen;
        default: return std::nullopt;
    }
}

// The keypad's digits and point, as the keys they are without Num Lock.
std::optional<NamedKey> keypadKeyAt(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_KP_7: return NamedKey::home;
        case SDL_SCANCODE_KP_8: return NamedKey::up;
        case SDL_SCANCODE_KP_9: return NamedKey::pageUp;
        case SDL_SCANCODE_KP_4: return NamedKey::left;
        case SDL_SCANCODE_KP_5: return NamedKey::centre;
        case SDL_SCANCODE_KP_6: return NamedKey::right;
        case SDL_SCANCODE_KP_1: return NamedKey::end;
        case SDL_SCANCODE_KP_2: return NamedKey::down;
        case SDL_SCANCODE_KP_3: return NamedKey::pageDown;
        case SDL_SCANCODE_KP_0: return NamedKey::insert;
        case SDL_SCANCODE_KP_PERIOD: return NamedKey::del;
        default: return std::nullopt;
    }
}

// Kept apart from the digits because desktopKey() gives these a KeyPlace of their own. The
// keypad's Enter is not here: namedKeyAt() has it.
std::optional<NamedKey> keypadOperatorAt(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_KP_DIVIDE: return NamedKey::keypadSlash;
        case SDL_SCANCODE_KP_MULTIPLY: return NamedKey::keypadStar;
        case SDL_SCANCODE_KP_MINUS: return NamedKey::keypadMinus;
        case SDL_SCANCODE_KP_PLUS: return NamedKey::keypadPlus;
        default: return std::nullopt;
    }
}

// The US layout's character of a key of the main block other than a letter,
// by its place: layouts with other symbols there still give the PC's code
// with Alt.
std::optional<std::uint8_t> usCharacterAt(SDL_Scancode s) {
    // SDL numbers the digit row 1 to 9 and then 0, so 0 would fall outside this sum and has its
    // own case below. SDL_SCANCODE_5 gives '1' + 4, which is '5'.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
        return static_cast<std::uint8_t>('1' + (s - SDL_SCANCODE_1));
    }
    switch (s) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_MINUS: return '-';
        case SDL_SCANCODE_EQUALS: return '=';
        case SDL_SCANCODE_LEFTBRACKET: return '[';
        case SDL_SCANCODE_RIGHTBRACKET: return ']';
        case SDL_SCANCODE_SEMICOLON: return ';';
        case SDL_SCANCODE_APOSTROPHE: return '\'';
        case SDL_SCANCODE_GRAVE: return '`';
        case SDL_SCANCODE_BACKSLASH: return '\\';
        case SDL_SCANCODE_COMMA: return ',';
        case SDL_SCANCODE_PERIOD: return '.';
        case SDL_SCANCODE_SLASH: return '/';
        case SDL_SCANCODE_SPACE: return ' ';
        default: return std::nullopt;
    }
}

// Goes by the symbol, not the place, so a key that the layout turns into Ctrl counts as a modifier
// wherever it sits. The lock keys count too.
bool isModifierKey(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
        case SDLK_LALT:
        case SDLK_RALT:
        case SDLK_LGUI:
        case SDLK_RGUI:
        case SDLK_MODE:
        case SDLK_CAPSLOCK:
        case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK: return true;
        default: return false;
    }
}

}  // namespace

DesktopKey desktopKey(const SDL_Keysym& key) {
    DesktopKey k;
    k.modifiers = modifiersOf(key);
    k.numLock = (key.mod & KMOD_NUM) != 0;
    const SDL_Scancode s = key.scancode;
    // Comes before the place tables: a key at Escape's place whose symbol is Ctrl must not be
    // taken for Escape.
    if (isModifierKey(key.sym)) {
        k.place = KeyPlace::modifier;
    } else if (const auto named = namedKeyAt(s)) {
        k.place = KeyPlace::named;
        k.named = *named;
    } else if (const auto keypad = keypadKeyAt(s)) {
        k.place = KeyPlace::keypad;
        k.named = *keypad;
    } else if (const auto op = keypadOperatorAt(s)) {
        k.place = KeyPlace::keypadOperator;
        k.named = *op;
    } else if ((key.sym >= 32 && key.sym < 127) ||
               (key.sym > 127 && (key.sym & SDLK_SCANCODE_MASK) == 0)) {
        // A key with a character of its own: its symbol is the layout's character.
        k.place = KeyPlace::typing;
        // An é (233) passes the test above; F13 does not, since SDL marks symbols without a
        // character with SDLK_SCANCODE_MASK.
        k.layoutCharacter = static_cast<char32_t>(key.sym);
        // On a French layout the key at the place of 1 has '&' as its layout character and '1'
        // here. Letters and places outside the table give 0.
        k.usCharacter = usCharacterAt(s).value_or(0);
    }
    return k;
}

// Leaves pressGaveKeystroke_ as it is, so text that comes for the same press after all is still
// dropped by translate().
void KeyEventTranslator::flush(std::deque<Keystroke>& out) {
    if (waitingForText_) out.push_back(*waitingForText_);
    waitingForText_.reset();
}

void KeyEventTranslator::translate(const SDL_Event& event, std::deque<Keystroke>& out) {
    // Must be seen before the flush below, which would send the Alt keystroke out before its text
    // could decide. Either the text or the keystroke goes out, not both; text that does not decode
    // counts as Alt.
    if (waitingForText_ && event.type == SDL_TEXTINPUT) {
        const Utf8Character typed = decodeUtf8Character(event.text.text);
        const bool altGraph = typed.character && altGraphTyped(waitingKey_, *typed.character);
        if (altGraph) {
            appendTypedText(event.text.text, out);
        } else {
            out.push_back(*waitingForText_);
        }
        waitingForText_.reset();
        // The press has had its text now, so the next text event is not dropped on its account.
        pressGaveKeystroke_ = false;
        return;
    }
    // Another kind of event shows that the waiting press typed nothing; its keystroke goes out
    // first to keep the order typed.
    flush(out);
    switch (event.type) {
        case SDL_KEYDOWN: {
            const DesktopKey key = desktopKey(event.key.keysym);
            const KeyPress p = mapKeyPress(key);
            // Returns before the flag is touched: a Shift press between a key and its text does
            // not change what becomes of that text.
            if (p.role == KeyRole::modifier) return;
            pressGaveKeystroke_ = p.role == KeyRole::keystroke;
            // With Ctrl or the left Alt key also down, the press is not held back and gives its
            // keystroke at once.
            const bool rightAltOnly = (event.key.keysym.mod & KMOD_RALT) != 0 &&
                                      (event.key.keysym.mod & (KMOD_LALT | KMOD_CTRL)) == 0;
            if (pressGaveKeystroke_ && rightAltOnly && key.place == KeyPlace::typing) {
                waitingForText_ = p.keystroke;
                waitingKey_ = key;
                return;
            }
            // A press with another role adds nothing and leaves the flag false, so the text that
            // follows it is typed.
            if (pressGaveKeystroke_) out.push_back(p.keystroke);
            return;
        }
        // Without this, a press that never brings text, such as an arrow key, could swallow text
        // that comes later without a press.
        case SDL_KEYUP: pressGaveKeystroke_ = false; return;
        case SDL_TEXTINPUT:
            // One press drops one text event; a repeated press sets the flag again for its own.
            if (pressGaveKeystroke_) {
                pressGaveKeystroke_ = false;
                return;
            }
            appendTypedText(event.text.text, out);
            return;
        default: return;
    }
}

}  // namespace starfield
