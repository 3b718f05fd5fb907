#include "services/screen.h"

#include <algorithm>

namespace starfield {

namespace {

void noteActivity() { console().activitySincePoll = true; }

void writeOnScreen(std::string_view text, bool lineEnd) {
    Console& c = console();
    noteActivity();
    if (!c.textOnDisplay) {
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
    DisplayClock& clock = c.clock;
    const std::int64_t keep = std::max<std::int16_t>(units, 0) * clock.unitNs;
    const std::int64_t showAt = nextRefreshNs();
    // The run's first picture is shown as soon as it is made, and kept as
    // if shown at its refresh.
    const bool first = !c.pictureShown && c.display.mode->graphics;
    if (c.display.mode->graphics) c.pictureShown = true;
    if (clock.realTime) {
        // The picture is made before its refresh and only shown at it.
        c.backend->prepare(c.display, showAt);
        serveRunEnding();
        const std::int64_t lead = std::min(clock.presentCostNs, kMaxPresentLeadNs);
        if (!first) c.backend->waitUntil(clock.originNs + showAt - lead);
        serveRunEnding();
    } else {
        clock.virtualNs = showAt;
    }
    const std::uint64_t skippedBefore = c.backend->picturesSkipped();
    const std::int64_t presentedNs = clock.realTime ? monotonicNs() : 0;
    c.backend->present(c.display, showAt);
    serveRunEnding();
    ++c.stats.picturesHeld;
    const bool skipped = c.backend->picturesSkipped() != skippedBefore;
    if (skipped) {
        ++c.stats.picturesSkipped;
    } else if (clock.realTime) {
        const std::int64_t shown = monotonicNs();
        // Learnt slowly, so that one slow present moves the next wait little.
        clock.presentCostNs += (shown - presentedNs - clock.presentCostNs) / 8;
        const std::int64_t late = shown - clock.originNs - showAt;
        c.stats.lateness.add(late);
        if (late > 1'000'000) ++c.stats.picturesLate;
        c.stats.noteShown(showAt, shown, clock.periodNs);
    } else {
        c.stats.noteShown(showAt, showAt, clock.periodNs);
    }
    if (c.display.mode == &kMode13) {
        for (auto& sink : c.sinks) sink->picture(c.display, showAt);
    }
    if (clock.realTime) {
        c.backend->waitUntil(clock.originNs + showAt + keep);
        serveRunEnding();
    } else {
        clock.virtualNs = showAt + keep;
    }
}

}  // namespace starfield
