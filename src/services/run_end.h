#pragma once
// The end of the run, normal or fatal.
#include <cstdint>
#include <string>

#include "compat/cxx20.h"

namespace starfield {

// Error codes of the fatal report.
constexpr std::int16_t kIllegalFunctionCall = 5;
constexpr std::int16_t kOutOfStringSpace = 14;

// Which service failed; the first half of the place in the fatal report.
enum class Service : std::uint16_t {
    setScreenMode = 1,
    setTextColour,
    plotPixel,
    moveCursor,
    printText,
    printLine,
    printNumberLine,
    charString,
    stringStore,
};

// The exit status of a run that lost output: a recorder failed during the
// run, or standard output could not take the program's text.
constexpr int kExitOutputLost = 1;

// Hands the screen back, undoes what the console changed at start-up and
// ends the process: exit status 0, or kExitOutputLost.
[[noreturn]] void endProgram();

// Writes the fatal report for `code` on standard output and ends the run as
// endProgram does (with the "Hit any key" pause when nothing is redirected).
[[noreturn]] void fatalError(std::int16_t code, Service service,
                             SourceLocation where = SourceLocation::current());

// The report's text: CR LF, the message, module and place, CR LF.
std::string fatalReport(std::int16_t code, Service service, std::uint_least32_t line);

// Ends the run because of a signal: everything is restored as endProgram
// does, then the signal is raised again with its default action.
[[noreturn]] void endProgramBySignal(int signalNumber);

// Memory ran out outside the program's string storage (the display's
// layout, a recorder): the screen is handed back as endProgram does, the
// reason goes to standard error, and the exit status is kOutOfMemoryStatus.
constexpr int kOutOfMemoryStatus = 3;
[[noreturn]] void endProgramOutOfMemory();

// Ends the run when an ending signal came or the display saw the run end
// (the window closed: as endProgram; the terminal hung up: as by SIGHUP).
// The services call it after every wait and every call into the display.
void serveRunEnding();

}  // namespace starfield
