#pragma once
// The console: everything the program takes from the machine, owned in one
// place for the whole run. The program's logic never touches this directly;
// it calls the services (screen.h, keyboard.h, random.h, clock.h,
// command_tail.h, run_end.h), which work on it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/display_backend.h"
#include "host/picture_sink.h"
#include "host/run_stats.h"
#include "machine/display_state.h"

namespace starfield {

// The display clock refreshes at fixed times, and a delay unit is a span of
// it.
struct DisplayClock {
    bool realTime = false;
    std::int64_t periodNs = 1'000'000'000 / 70;
    std::int64_t unitNs = 1'000'000'000 / 70;
    std::int64_t originNs = 0;   // CLOCK_MONOTONIC at start (real time)
    std::int64_t virtualNs = 0;  // the time itself (virtual time)
    // What putting a picture on view has lately taken (real time): the wait
    // for a refresh ends that much early, so that the picture is on view at
    // the refresh rather than after it.
    std::int64_t presentCostNs = 0;
    // Where the pictures' timeline stands (real time): when the last
    // picture's hold ended, or -1 before the first.
    std::int64_t heldUntilNs = -1;
};

// The lead is at most 1 ms, so that a slow present never shows a picture
// much too early.
constexpr std::int64_t kMaxPresentLeadNs = 1'000'000;

// A run held off the processor catches up on its pictures' timeline by at
// most a quarter of a second; further behind (stopped, or on a display
// that cannot keep up), the timeline starts again from now.
constexpr std::int64_t kMostCatchUpNs = 250'000'000;

struct Console {
    DisplayState display;
    std::uint32_t randomState = 327680;  // 24 bits
    bool keysFromDisplay = false;
    bool textOnDisplay = false;
    // Any key ends the run as Esc does (--screensaver).
    bool screensaver = false;
    std::unique_ptr<DisplayBackend> backend;
    std::vector<std::unique_ptr<PictureSink>> sinks;
    DisplayClock clock;
    RunStats stats;
    bool printStats = false;
    bool pictureShown = false;  // a graphics picture was held this run
    // The command line's arguments after the options, joined by blanks.
    std::string commandLine;
    // A fixed time of day in hundredths since midnight, for repeatable runs.
    std::optional<std::int32_t> fixedTimeOfDay;
    // Every service but plotPixel sets it. A poll that comes right after
    // another, with nothing done in between, may wait for a key.
    bool activitySincePoll = true;
    int standardInputFd = 0;
    int standardOutputFd = 1;
    // Tests collect standard output here instead of writing it.
    std::string* standardOutputCapture = nullptr;
    // Why standard output lost the program's text (errno), or 0. EAGAIN:
    // nothing read it, and the run ended without waiting for a reader.
    int standardOutputError = 0;
    // Esc came while standard output was not read: from then on it gets
    // only what it takes at once.
    bool standardOutputGivenUp = false;
    // It is set when the run finishes, if a recorder failed during the run.
    bool recordingLost = false;
    bool finished = false;
    // It is set when the run ends because of a signal: then the hand-back
    // must not wait.
    bool endingBySignal = false;
};

extern Console theConsole;
inline Console& console() { return theConsole; }

struct ConsoleSetup {
    std::unique_ptr<DisplayBackend> backend;
    std::vector<std::unique_ptr<PictureSink>> sinks;
    std::string commandLine;
    std::optional<std::int32_t> fixedTimeOfDay;
    double refreshHz = 70.0;
    std::optional<double> unitMs;  // default: one refresh period
    bool printStats = false;
    bool screensaver = false;
    // The display that is a console of its own is the whole console: its
    // keys and its text, whatever standard input and output are.
    bool displayIsConsole = false;
    int standardInputFd = 0;
    int standardOutputFd = 1;
};

// True when fd is a stream of data, a pipe, socket or regular file, which
// feeds keys or takes text as redirected input and output do; false for a
// terminal, another device (/dev/null) or a closed descriptor.
bool isDataStream(int fd);

// startConsole decides at start-up which of standard input and output are
// the console, takes over the display's start screen and resets the random
// generator.
void startConsole(ConsoleSetup setup);

// displayNowNs reads the display clock, in nanoseconds since start.
std::int64_t displayNowNs();
// refreshAfterNs is the first refresh strictly after the display time ns.
std::int64_t refreshAfterNs(std::int64_t ns);
// nextRefreshNs is the first refresh strictly after now: when a picture held
// now is shown, and when the picture on view now can first give way to
// another.
std::int64_t nextRefreshNs();

// finishRecorders is called when the recording is over, the last picture
// having left view at endNs. Each recorder writes out what it holds; one
// that failed marks the recording lost.
void finishRecorders(std::int64_t endNs);

// Writes bytes to standard output (or the test capture), whole. While
// nothing reads standard output the write waits, but an ending signal, or
// Esc on the display's keyboard, ends the wait and the text is lost.
void writeStandardOutput(std::string_view bytes);

}  // namespace starfield
