/*
 * Ends the run in one of three ways: normally, after a fatal error with its report, or by a
 * signal. All three go through finishRun, which closes the recorders, returns the display to its
 * starting mode, hands the backend back and prints the statistics. The console's finished flag
 * lets that happen once, and fatalError also uses it to recognise a failure during the hand-back.
 */
#include "console/run_end.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/console.h"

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
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

void printStats(const Console& c) {
    const RunStats& s = c.stats;
    std::uint64_t shown = 0;
    for (auto n : s.latenessHistogram) shown += n;
    double p99Ms = 0;
    if (shown > 0) {
        // Rounds 99 percent up to a whole picture: for 150 pictures the rank is 14949 / 100 = 149.
        // The walk below stops at the first bin where the running count reaches it.
        const std::uint64_t rank = (shown * 99 + 99) / 100;
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < s.latenessHistogram.size(); ++i) {
            seen += s.latenessHistogram[i];
            if (seen >= rank) {
                // Reports the bin's upper edge, with bins 0.01 ms wide: bin 0 gives 0.01 ms.
                p99Ms = static_cast<double>(i + 1) * 0.01;
                break;
            }
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(stderr,
                 "starfield: %llu pictures held, %llu shown late (over 1 ms), lateness mean "
                 "%.3f ms, 99th percentile under %.2f ms; refresh period %.3f ms; CPU %.3f s; "
                 "peak memory %ld kB\n",
                 static_cast<unsigned long long>(s.picturesHeld),
                 static_cast<unsigned long long>(s.picturesLate),
                 shown ? static_cast<double>(s.latenessTotalNs) / 1e6 / static_cast<double>(shown)
                       : 0.0,
                 p99Ms, static_cast<double>(c.clock.periodNs) / 1e6, cpu, usage.ru_maxrss);
}

// Everything endProgram does but leaving the process.
void finishRun() {
    Console& c = console();
    if (c.finished) return;
    // Set before the work starts, so that a failure in a sink or the backend cannot begin the
    // hand-back a second time.
    c.finished = true;
    // Sinks get the end time on the run's own scale: time since the origin in real time, else the
    // virtual clock.
    const std::int64_t now =
        c.clock.realTime ? monotonicNs() - c.clock.originNs : c.clock.virtualNs;
    for (auto& sink : c.sinks) sink->finish(now);
    c.sinks.clear();
    DisplayState& display = c.display;
    const bool setAgain = display.mode != display.startMode;
    if (setAgain) switchMode(display, *display.startMode);
    if (c.backend) c.backend->finish(display, setAgain);
    if (c.printStats) printStats(c);
    // Flushes all output streams here because the signal path leaves through raise or _Exit, which
    // do not do it.
    std::fflush(nullptr);
}

}  // namespace

std::string fatalReport(std::int16_t code, Service service, std::uint_least32_t line) {
    return std::string("\r\n") + messageFor(code) + " in " + "module " + kModuleName +
           " at address " + hex4(static_cast<std::uint32_t>(service)) + ":" + hex4(line) +
           "\r\n";
}

void endProgram() {
    finishRun();
    std::exit(0);
}

void fatalError(std::int16_t code, Service service, std::source_location where) {
    Console& c = console();
    if (c.finished) std::_Exit(0);  // a failure while handing back: nothing more to do
    auto show = [&c](std::string_view text) {
        if (c.standardOutputIsConsole) {
            c.backend->showReport(text);
        } else {
            writeStandardOutput(text);
        }
    };
    show(fatalReport(code, service, where.line()));
    KeySource* keys = c.backend ? c.backend->keys() : nullptr;
    if (c.standardInputIsConsole && c.standardOutputIsConsole && keys) {
        show("\r\nHit any key to return to system");
        // Keys that arrive during this pause are dropped with the type-ahead, so that a key struck
        // before the prompt does not dismiss it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        keys->discardTypeAhead();
        keys->waitForKeystroke();
        show("\r\n");
    }
    endProgram();
}

void endProgramBySignal(int signalNumber) {
    console().endingBySignal = true;
    finishRun();
    // Raising the signal again with its default action lets the parent process see a death by
    // signal. The exit code below serves if raise returns: 130 for signal 2.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}
