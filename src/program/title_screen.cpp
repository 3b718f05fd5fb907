/*
 * Prints the title text in colour 7 and then polls the keyboard until a key arrives. The answer
 * either ends the program or lets the caller go on.
 */
#include <array>
#include <string>
#include <string_view>

#include "program/program.h"
#include "services/keyboard.h"
#include "services/run_end.h"
#include "services/screen.h"

namespace starfield {

namespace {

constexpr std::array<std::string_view, 9> kTitleLines = {
    "Tolvek's Starfield (Oh joy!)",
    "----------------------------------------------------",
    "You should probably have at LEAST a 386 to run this.",
    "It runs best on a 486DX/33.  Hit 'n' if you want  to",
    "abort now.",
    "-----------------------------------------------------",
    "'[' makes starfield faster (starts off at max speed.)",
    "']' slows down starfield (10 settings.)",
    "<Esc> Quits.",
};

// The key that answered the title screen.
std::string titleKey;

}  // namespace

void showTitleScreen() {
    setTextColour(7);
    for (const std::string_view line : kTitleLines) printLine(line);
    // pollKey does not wait: an empty string means that no key was there, so the loop asks again.
    do {
        titleKey = pollKey();
    } while (titleKey.empty());
    // Any other key, Esc included, just returns to the caller.
    if (titleKey == "n" || titleKey == "N") endProgram();
}

}  // namespace starfield
