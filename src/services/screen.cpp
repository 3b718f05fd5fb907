#include "services/screen.h"

#include <algorithm>

#include "host/console.h"
#include "host/progress_line.h"

namespace starfield {

// A reference to a part of an object with static storage is bound before
// any code runs, so plotPixel may use it however early it is called.
constinit DisplayState& screenState = theConsole.display;

namespace {

void noteActivity() { console().activitySincePoll = true; }

void writeOnScreen(std::string_view text, bool lineEnd) {
    Console& c = console();
    noteActivity();
    if (!c.textOnDisplay) {
        // Standard output may reach the progress line's terminal through a
        // pipe (| cat): the text takes the line, and the line comes back
        // below it with the next picture.
        clearProgressLine();
        writeStandardOutput(text);
        if (lineEnd) writeStandardOutput("\r\n");
        return;
    }
    const bool lineEndFirst = writeItem(c.display, text, lineEnd);
    if (!c.display.mode->graphics) {
        c.backend->textWritten(c.display,
                               TextWrite{lineEndFirst, text, lineEnd, c.display.textColour});
        serveRunEnding();
    }
}

// The picture held for the refresh at showAtNs waits for it. In real
// time the display makes the picture first, and the wait ends early by
// what putting a picture on view has lately taken, so that it is on view
// at the refresh rather than after it. The first picture does not wait.
void waitForRefresh(Console& c, std::int64_t showAtNs, bool first) {
    DisplayClock& clock = c.clock;
    if (!clock.realTime) {
        clock.virtualNs = showAtNs;
        return;
    }
    c.backend->prepare(c.display, showAtNs);
    serveRunEnding();
    const std::int64_t lead = std::min(clock.presentCostNs, kMaxPresentLeadNs);
    if (!first) c.backend->waitUntil(clock.originNs + showAtNs - lead);
    serveRunEnding();
}

// The refresh at which the picture held now is shown: the first after the
// last picture's hold ended. On time, that is the first refresh from now.
// A process that was held off the processor (a loaded machine, a quota of
// processor time) catches up on the pictures that came due meanwhile, and
// is back on time, instead of adding each delay to the run: the closing
// fall takes its own time, however the process is scheduled.
std::int64_t refreshForPicture(const DisplayClock& clock) {
    const std::int64_t now = displayNowNs();
    if (!clock.realTime || clock.heldUntilNs < 0 || now - clock.heldUntilNs > kMostCatchUpNs) {
        return nextRefreshNs();
    }
    return refreshAfterNs(clock.heldUntilNs);
}

// A picture made only once the refresh that was to replace it had come
// (the run catching up) could never be on view: no display is asked to
// show it, so that catching up costs no drawing and sends no burst of
// pictures to the display.
bool overdue(const DisplayClock& clock, std::int64_t heldUntilNs) {
    return clock.realTime && displayNowNs() >= refreshAfterNs(heldUntilNs);
}

// The cost is learnt slowly, so that one slow present moves the next wait little.
void learnPresentCost(DisplayClock& clock, std::int64_t costNs) {
    clock.presentCostNs += (costNs - clock.presentCostNs) / 8;
}

struct PresentedPicture {
    // The picture was skipped: the display could not take it in time, or it
    // was overdue; a later picture brings the display up to date.
    bool skipped = false;
    std::int64_t shownNs = 0;  // monotonic, when on view (real time only)
};

PresentedPicture presentPicture(Console& c, std::int64_t showAtNs) {
    const bool realTime = c.clock.realTime;
    const std::uint64_t skippedBefore = c.backend->picturesSkipped();
    const std::int64_t startNs = realTime ? monotonicNs() : 0;
    c.backend->present(c.display, showAtNs);
    serveRunEnding();
    PresentedPicture presented;
    presented.skipped = c.backend->picturesSkipped() != skippedBefore;
    if (realTime && !presented.skipped) {
        presented.shownNs = monotonicNs();
        learnPresentCost(c.clock, presented.shownNs - startNs);
    }
    return presented;
}

// What --stats tells of the picture: held, skipped, or shown and how late.
// A skipped picture is not counted in the lateness; in virtual time every
// picture is on view exactly at its refresh.
void countPicture(RunStats& stats, const DisplayClock& clock, std::int64_t showAtNs,
                  const PresentedPicture& presented) {
    ++stats.picturesHeld;
    if (presented.skipped) {
        ++stats.picturesSkipped;
    } else if (clock.realTime) {
        const std::int64_t late = presented.shownNs - clock.originNs - showAtNs;
        stats.lateness.add(late);
        if (late > 1'000'000) ++stats.picturesLate;
        stats.noteShown(showAtNs, presented.shownNs, clock.periodNs);
    } else {
        stats.noteShown(showAtNs, showAtNs, clock.periodNs);
    }
}

// The recorders take the star field's pictures only, not the text screens.
void feedRecorders(Console& c, std::int64_t showAtNs) {
    if (c.display.mode != &kMode13) return;
    std::uint64_t bytes = 0;
    for (auto& sink : c.sinks) {
        sink->picture(c.display, showAtNs);
        bytes += sink->bytesWritten();
    }
    if (progressLineShown()) noteRecordedPicture(showAtNs, bytes);
}

void keepOnView(Console& c, std::int64_t untilNs) {
    DisplayClock& clock = c.clock;
    if (!clock.realTime) {
        clock.virtualNs = untilNs;
        return;
    }
    clock.heldUntilNs = untilNs;
    c.backend->waitUntil(clock.originNs + untilNs);
    serveRunEnding();
}

}  // namespace

void setScreenMode(std::int16_t mode, Where where) {
    Console& c = console();
    noteActivity();
    const ModeDescriptor* descriptor = findMode(mode, c.display);
    if (!descriptor) fatalError(kIllegalFunctionCall, Service::setScreenMode, where);
    const bool leaving13 = c.display.mode == &kMode13 && descriptor != &kMode13;
    if (!switchMode(c.display, *descriptor)) return;
    if (leaving13) {
        // The last picture stays on view until the display can show the switch.
        finishRecorders(nextRefreshNs());
    }
    c.backend->modeChanged(c.display);
    serveRunEnding();
}

void setTextColour(std::int16_t foreground, Where where) {
    Console& c = console();
    noteActivity();
    if (!textColourAllowed(c.display, foreground)) {
        fatalError(kIllegalFunctionCall, Service::setTextColour, where);
    }
    applyTextColour(c.display, foreground);
}

void moveCursor(std::int16_t row, std::int16_t column, Where where) {
    Console& c = console();
    noteActivity();
    if (!cursorPlaceAllowed(c.display, row, column)) {
        fatalError(kIllegalFunctionCall, Service::moveCursor, where);
    }
    c.display.cursorRow = row;
    c.display.cursorColumn = column;
}

void printText(std::string_view text) { writeOnScreen(text, false); }

void printLine(std::string_view text) { writeOnScreen(text, true); }

void printNumberLine(std::int16_t value) { writeOnScreen(formatNumber(value), true); }

void holdPicture(std::int16_t units) {
    Console& c = console();
    noteActivity();
    serveRunEnding();
    const std::int64_t keep = std::max<std::int16_t>(units, 0) * c.clock.unitNs;
    const std::int64_t showAt = refreshForPicture(c.clock);
    // The run's first picture is shown as soon as it is made, and kept as
    // if shown at its refresh.
    const bool first = !c.pictureShown && c.display.mode->graphics;
    if (c.display.mode->graphics) c.pictureShown = true;
    PresentedPicture presented{.skipped = true};
    if (!overdue(c.clock, showAt + keep)) {
        waitForRefresh(c, showAt, first);
        presented = presentPicture(c, showAt);
    }
    countPicture(c.stats, c.clock, showAt, presented);
    feedRecorders(c, showAt);
    keepOnView(c, showAt + keep);
}

}  // namespace starfield
