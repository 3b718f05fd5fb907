#pragma once
// The boundary below the screen services. The services own the display's
// state; a back end only shows it, waits on its own clock and supplies
// keys. Every display (none, terminal, window, web page) plugs in here, and
// so does every test.
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/key_source.h"
#include "machine/display_state.h"

namespace starfield {

// What the run tells a display as it starts.
struct DisplayStart {
    // Standard input is the console: keys come from the display's keyboard
    // (otherwise from standard input, and the display's keys are ignored).
    bool keysFromDisplay = false;
    // A screensaver's run: the first key of any kind ends it (the display
    // reports also what gives no key string, as the keystroke {0, 0}), and
    // nothing waits at its end.
    bool screensaver = false;
};

// What the run tells a display as it hands the screen back.
struct DisplayFinish {
    // The start mode was set again (and the screen cleared) because the
    // program left it in another mode.
    bool startModeSetAgain = false;
    // The run ends because of a signal: nothing may wait.
    bool bySignal = false;
};

// Something a display saw that ends the run: the window was closed (a
// normal end), the terminal hung up or its output was lost (the run ends as
// if by that signal). The display only reports it; the run's end acts on it.
struct RunEnding {
    int signal = 0;  // 0: end normally
};

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;

    virtual const char* name() const = 0;

    // True when the display shows on the terminal that standard output is:
    // then the program's text goes onto the display instead of to standard
    // output.
    virtual bool showsOnStandardOutput() const { return false; }

    // True for a display that is the whole console, with no standard input
    // and output beside it (the web page): the keys and the text are its own.
    virtual bool isWholeConsole() const { return false; }

    // True for a display that is a console of its own (the window): it takes
    // the keys, and shows the text, also when standard input or output is
    // neither a terminal nor a stream of data (a pipe, socket or file), as
    // /dev/null is, or is closed: a program started from a desktop's menu.
    virtual bool consoleOfItsOwn() const { return false; }

    // False for a display that keeps virtual time: holds never sleep and a
    // recording of any length takes no longer than its computation.
    virtual bool realTime() const { return false; }

    // start is called after the console took over the screen, before the
    // program runs.
    virtual void start(const DisplayState&, const DisplayStart&) {}

    // modeChanged is called after the state switched to another mode, which
    // also cleared it.
    virtual void modeChanged(const DisplayState&) {}

    // textWritten is called after text was written in text mode; the state
    // already holds it.
    virtual void textWritten(const DisplayState&, const TextWrite&) {}

    // Real-time displays only: the program holds the picture for the refresh
    // at atNs, which has not come yet. A display may make its picture now,
    // so that present() at the refresh only has to put it on view.
    virtual void prepare(const DisplayState&, std::int64_t /*atNs*/) {}

    // The program holds the picture: show it now. atNs is the refresh it
    // belongs to, on the display clock (nanoseconds since start).
    virtual void present(const DisplayState&, std::int64_t /*atNs*/) {}

    // Real-time displays only: return at the monotonic deadline (nanoseconds
    // of CLOCK_MONOTONIC), staying responsive meanwhile, or as soon as an
    // ending signal came or the display saw the run end.
    virtual void waitUntil(std::int64_t monotonicDeadlineNs);

    // keys gives the display's keyboard, or null when it has none.
    virtual KeySource* keys() { return nullptr; }

    // showReport shows the fatal report when standard output is this
    // display.
    virtual void showReport(std::string_view text);

    // Bytes this display has written to its terminal, for --stats.
    virtual std::uint64_t bytesWritten() const { return 0; }

    // Pictures this display did not show because it could not take them in
    // time (a later one brought it up to date), for --stats.
    virtual std::uint64_t picturesSkipped() const { return 0; }

    // finish hands the screen back at the end of the run.
    virtual void finish(const DisplayState&, const DisplayFinish&) {}

    // endingSeen tells what this display saw that ends the run, if anything.
    const std::optional<RunEnding>& endingSeen() const { return endingSeen_; }

protected:
    // An ending signal came or this display saw the run end: every wait
    // returns at once, so that the services can end the run.
    bool runEnding() const;

    // Only the first ending a display reports counts: a later report does
    // not replace it.
    void reportEnding(RunEnding ending) {
        if (!endingSeen_) endingSeen_ = ending;
    }

private:
    std::optional<RunEnding> endingSeen_;
};

// monotonicNs reads CLOCK_MONOTONIC, in nanoseconds.
std::int64_t monotonicNs();

}  // namespace starfield
