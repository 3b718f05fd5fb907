/*
 * Brings the run to its end by several routes that share finishRun, which hands the screen back
 * once and marks the console finished. serveRunEnding polls for a signal or an ending the display
 * saw and picks the route; fatalError reports first and then goes through endProgram. The routes
 * differ in their last step: a normal exit, the signal raised again, or _Exit after memory ran
 * out.
 */
#include "services/run_end.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "host/console.h"
#include "host/progress_line.h"
#include "host/signals.h"

namespace starfield {

namespace {

constexpr const char* kModuleName = "STARFLD ";  // eight characters, blank-padded

const char* messageFor(std::int16_t code) {
    switch (code) {
        case kIllegalFunctionCall: return "Illegal function call";
        case kOutOfStringSpace: return "Out of string space";
        default: return "Unprintable error";
    }
}

std::string hex4(std::uint32_t value) {
    char text[8];
    // The mask keeps four digits, so text cannot overflow: 65537 prints as 0001.
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

void printStats(const Console& c) {
    const std::uint64_t bytes = c.backend ? c.backend->bytesWritten() : 0;
    std::fputs(formatRunStats(c.stats, c.clock.periodNs, bytes, processUse()).c_str(), stderr);
}

// Does everything endProgram does except ending the process.
void finishRun() {
    Console& c = console();
    if (c.finished) return;
    // Set before the work, so that a second ending reached during or after it does not hand back
    // twice.
    c.finished = true;
    endProgressLine();
    // The last picture stays on view until the next refresh could replace it.
    finishRecorders(nextRefreshNs());
    DisplayState& display = c.display;
    const bool setAgain = display.mode != display.startMode;
    if (setAgain) switchMode(display, *display.startMode);
    if (c.backend) c.backend->finish(display, DisplayFinish{setAgain, c.endingBySignal});
    if (c.printStats) printStats(c);
    if (c.standardOutputError != 0) {
        std::fprintf(stderr, "starfield: standard output: %s\n",
                     std::strerror(c.standardOutputError));
    }
    // Flushed here because raise and _Exit, which some callers end with, need not write out
    // stdio's buffers.
    std::fflush(nullptr);
}

}  // namespace

std::string fatalReport(std::int16_t code, Service service, std::uint_least32_t line) {
    return std::string("\r\n") + messageFor(code) + " in " + "module " + kModuleName +
           " at address " + hex4(static_cast<std::uint32_t>(service)) + ":" + hex4(line) + "\r\n";
}

void endProgram() {
    // The run is over; only a signal that comes while the screen is handed
    // back (the window waits there for a last key) still decides.
    const int before = pendingEndingSignal();
    finishRun();
    if (const int s = pendingEndingSignal(); s != 0 && before == 0) endProgramBySignal(s);
    const Console& c = console();
    std::exit(c.recordingLost || c.standardOutputError != 0 ? kExitOutputLost : 0);
}

void serveRunEnding() {
    if (const int s = pendingEndingSignal()) endProgramBySignal(s);
    const Console& c = console();
    if (!c.backend || !c.backend->endingSeen()) return;
    const RunEnding ending = *c.backend->endingSeen();
    if (ending.signal != 0) endProgramBySignal(ending.signal);
    endProgram();
}

void fatalError(std::int16_t code, Service service, SourceLocation where) {
    Console& c = console();
    // A failure while handing back: nothing more to do.
    if (c.finished) std::_Exit(c.recordingLost || c.standardOutputError != 0 ? kExitOutputLost : 0);
    auto show = [&c](std::string_view text) {
        if (c.textOnDisplay) {
            c.backend->showReport(text);
        } else {
            writeStandardOutput(text);
        }
    };
    show(fatalReport(code, service, where.line()));
    KeySource* keys = c.backend ? c.backend->keys() : nullptr;
    if (c.keysFromDisplay && c.textOnDisplay && keys) {
        show("\r\nHit any key to return to system");
        // Keys struck before the prompt are thrown away, so that a new one has to end the pause.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        keys->discardTypeAhead();
        keys->waitForKeystroke();
        // The wait may have ended by a signal or a closed window rather than a key.
        serveRunEnding();
        show("\r\n");
    }
    endProgram();
}

void endProgramOutOfMemory() {
    try {
        finishRun();
    } catch (const std::bad_alloc&) {
        // What could be handed back was; nothing more can be done.
    }
    static constexpr char kMessage[] = "starfield: out of memory\n";
    // Written straight to the descriptor, since stdio might need memory; the - 1 leaves out the
    // closing NUL.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::_Exit(kOutOfMemoryStatus);
}

void endProgramBySignal(int signalNumber) {
    console().endingBySignal = true;
    finishRun();
    // With the default action back, the parent sees a death by that signal. The _Exit below runs
    // only if raise returns; SIGTERM, 15, would give 143.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

}  // namespace starfield
