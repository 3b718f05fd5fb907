#include "display/window/window_display.h"

#include <time.h>

#include <cerrno>
#include <csignal>
#include <deque>

#include "display/window/desktop_window.h"
#include "display/window/ending_watch.h"
#include "display/window/given_window.h"
#include "display/window/key_mapping.h"
#include "display/window/pointer_watch.h"
#include "display/window/server_loss.h"
#include "display/window/window_loss.h"
#include "display/window/window_screen.h"
#include "host/signals.h"
#include "machine/type_ahead.h"

namespace starfield {

namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;
// In full screen the pointer hides after this long without moving.
constexpr std::int64_t kPointerRestNs = 1'000'000'000;

// The display server says where the pointer is on the screen.
std::optional<PointerWatch::Point> pointerOf(SDL_Window* window) {
    int x = 0, y = 0;
    if (!pointerOnScreen(window, x, y)) return std::nullopt;
    return PointerWatch::Point{x, y};
}

void sleepUntil(std::int64_t monotonicDeadlineNs) {
    const timespec deadline{static_cast<time_t>(monotonicDeadlineNs / 1'000'000'000),
                            static_cast<long>(monotonicDeadlineNs % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

class WindowDisplay final : public DisplayBackend, public KeySource {
public:
    std::string open(std::uint32_t windowId, bool root, bool fullScreen) {
        std::string error = windowId != 0 || root ? screen_.adopt(windowId, root)
                                                  : screen_.open("starfield", fullScreen);
        if (!error.empty()) return error;
        watchServerLoss(screen_.window(), serverLost, this);
        watchEndingSignals();
        if (!screen_.given()) {
            watchWindowLoss(screen_.window());
            watchVisibility(screen_.window());
        }
        return error;
    }

    const char* name() const override { return "window"; }
    // The window is the console: unless standard output is redirected, the
    // program's text goes onto it.
    bool showsOnStandardOutput() const override { return true; }
    // Started from a desktop's menu, with /dev/null for standard input and
    // output, the window is still the console.
    bool consoleOfItsOwn() const override { return true; }
    bool realTime() const override { return true; }

    void start(const DisplayState& display, const DisplayStart& how) override {
        display_ = &display;
        keysFromWindow_ = how.keysFromDisplay;
        if (how.screensaver) {
            pointer_.emplace(monotonicNs(), pointerOf(screen_.window()));
            screen_.hidePointer();
            // The server's saver hides a window of the run's own; a window the
            // run is given is the screensaver program's, which keeps its own
            // time of the user's activity (a reset would count as some).
            if (!screen_.given()) leaveServerSaver(screen_.window());
        }
        screen_.present(display);
        textChanged_ = false;
    }
    void modeChanged(const DisplayState& display) override {
        display_ = &display;
        textChanged_ = !display.mode->graphics;
        unseen_ = true;
    }
    void textWritten(const DisplayState&, const TextWrite&) override {
        textChanged_ = true;
        unseen_ = true;
    }
    void prepare(const DisplayState& display, std::int64_t atNs) override {
        if (closed_ || outOfView()) return;
        screen_.render(display);
        preparedFor_ = atNs;
    }
    void present(const DisplayState& display, std::int64_t atNs) override {
        if (closed_) return;
        if (outOfView()) {
            // Nothing is drawn while nobody can see it; the clock goes on.
            preparedFor_ = -1;
            if (!display.mode->graphics) textChanged_ = false;
            return;
        }
        // A picture made for this refresh only goes on view.
        if (preparedFor_ == atNs) {
            screen_.show();
        } else {
            screen_.present(display);
        }
        preparedFor_ = -1;
        if (!display.mode->graphics) textChanged_ = false;
        unseen_ = true;
    }
    void waitUntil(std::int64_t monotonicDeadlineNs) override;
    KeySource* keys() override { return this; }
    void finish(const DisplayState& display, const DisplayFinish& how) override;

    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override;
    bool escapeWaiting() override {
        pumpEvents();
        return typeAhead_.holdsEscape();
    }
    void discardTypeAhead() override {
        pumpEvents();
        typeAhead_.clear();
    }
    void waitForKeystroke() override;

private:
    // The display server went away: the run ends as the terminal's does
    // when it hangs up.
    static void serverLost(void* self) {
        static_cast<WindowDisplay*>(self)->closed_ = true;
        static_cast<WindowDisplay*>(self)->reportEnding({SIGHUP});
    }
    void handle(const SDL_Event& event);
    void handleWindowEvent(const SDL_WindowEvent& event);
    // The window is minimised, hidden or fully covered by other windows.
    bool outOfView() const { return minimised_ || covered_; }
    // The window is back on view: it shows the display state as it is now.
    void backOnView();
    // In full screen the pointer hides once it has rested a second.
    void hideRestingPointer();
    // A screensaver's run: every key, a deliberate movement of the pointer
    // and a click each end it, as the keystroke {0, 0}.
    void handleAsScreensaver(const SDL_Event& event);
    void pumpEvents();
    // Waits for one event, at most until the deadline, and handles it.
    void waitForEvent(std::int64_t monotonicDeadlineNs);
    // In text mode the program shows nothing of its own accord: the text is
    // put on view when it waits for a key.
    void showTextIfChanged();
    std::optional<Keystroke> takeFromTypeAhead();
    // Types what the translator made into the type-ahead.
    void typeTranslated();

    const DisplayState* display_ = nullptr;
    bool keysFromWindow_ = false;
    WindowScreen screen_;
    KeyEventTranslator translator_;
    std::optional<PointerWatch> pointer_;  // a screensaver's run
    std::deque<Keystroke> translated_;     // the translator's keystrokes, not yet typed
    TypeAhead typeAhead_;
    bool textChanged_ = false;
    // Something was put on view since the program last took a key.
    bool unseen_ = false;
    bool closed_ = false;
    bool minimised_ = false;
    bool covered_ = false;
    std::int64_t pointerMovedNs_ = 0;
    bool pointerHidden_ = false;
    std::int64_t preparedFor_ = -1;  // the refresh of the picture render() made
};

void WindowDisplay::backOnView() {
    if (outOfView()) return;
    if (display_) {
        preparedFor_ = -1;
        screen_.present(*display_);
    } else {
        screen_.presentAgain();
    }
}

void WindowDisplay::handleWindowEvent(const SDL_WindowEvent& event) {
    // The black windows of the other monitors end the run as the stars' does
    // when they are closed, and tell nothing else.
    if (event.event != SDL_WINDOWEVENT_CLOSE && screen_.isDarkWindow(event.windowID)) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            // The window was closed: the run ends normally.
            closed_ = true;
            reportEnding({});
            return;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            // A window the run was given is the screensaver program's to show.
            if (!screen_.given()) minimised_ = true;
            return;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimised_) {
                minimised_ = false;
                backOnView();
                return;
            }
            screen_.presentAgain();
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: screen_.keepLeastSize(); [[fallthrough]];
        case SDL_WINDOWEVENT_EXPOSED:
            if (!outOfView()) screen_.presentAgain();
            return;
        default: return;
    }
}

void WindowDisplay::hideRestingPointer() {
    if (pointer_ || pointerHidden_ || screen_.given()) return;
    if ((SDL_GetWindowFlags(screen_.window()) & SDL_WINDOW_FULLSCREEN) == 0) return;
    if (monotonicNs() - pointerMovedNs_ < kPointerRestNs) return;
    SDL_ShowCursor(SDL_DISABLE);
    pointerHidden_ = true;
}

void WindowDisplay::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: break;
        case SDL_WINDOWEVENT: handleWindowEvent(event.window); return;
        case SDL_SYSWMEVENT:
            noteWindowDestroyed(event);
            if (const auto covered = fullyCoveredNews(event)) {
                const bool wasCovered = covered_;
                covered_ = *covered;
                if (wasCovered && !covered_) backOnView();
            }
            return;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: screen_.restore(); return;
        case SDL_KEYDOWN:
            if (pointer_) {
                handleAsScreensaver(event);
                return;
            }
            if (isFullScreenToggle(event.key.keysym)) {
                if (!event.key.repeat) screen_.toggleFullScreen();
                return;
            }
            [[fallthrough]];
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // With standard input redirected the keys come from there alone.
            if (keysFromWindow_ && !pointer_) {
                translator_.translate(event, translated_);
                typeTranslated();
            }
            return;
        case SDL_MOUSEMOTION:
            pointerMovedNs_ = monotonicNs();
            if (pointerHidden_) {
                SDL_ShowCursor(SDL_ENABLE);
                pointerHidden_ = false;
            }
            [[fallthrough]];
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            if (pointer_) handleAsScreensaver(event);
            return;
        default: return;
    }
    // The window was closed: the run ends normally.
    closed_ = true;
    reportEnding({});
}

void WindowDisplay::handleAsScreensaver(const SDL_Event& event) {
    if (!keysFromWindow_) return;
    const std::int64_t now = monotonicNs();
    bool stirred = event.type == SDL_KEYDOWN;
    if (event.type == SDL_MOUSEMOTION) {
        // Where the pointer is on the screen, as the server says, not in the
        // window: a window manager's frame or a move to full screen shifts the
        // window's own coordinates, and the run's resting point is the screen's.
        if (const auto at = pointerOf(screen_.window())) {
            stirred = pointer_->moved(at->x, at->y, now);
        }
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEWHEEL) {
        stirred = pointer_->settled(now);
    }
    if (stirred && typeAhead_.empty()) typeAhead_.type(Keystroke{0, 0});
}

void WindowDisplay::typeTranslated() {
    for (const Keystroke k : translated_) typeAhead_.type(k);
    translated_.clear();
}

void WindowDisplay::pumpEvents() {
    SDL_Event event;
    while (!closed_ && SDL_PollEvent(&event)) handle(event);
    // SDL queues a key's text with its press: a press still waiting for
    // text now has none.
    translator_.flush(translated_);
    typeTranslated();
    if (!closed_ && windowLost()) {
        // Another program destroyed the window: the run ends as a close does.
        closed_ = true;
        reportEnding({});
    }
    if (!closed_) hideRestingPointer();
}

void WindowDisplay::waitForEvent(std::int64_t monotonicDeadlineNs) {
    const std::int64_t left = monotonicDeadlineNs - monotonicNs();
    if (left <= 0 || closed_) return;
    SDL_Event event;
    const int ms = static_cast<int>((left + kMillisecondNs - 1) / kMillisecondNs);
    if (SDL_WaitEventTimeout(&event, ms)) {
        handle(event);
        pumpEvents();
    }
}

void WindowDisplay::waitUntil(std::int64_t monotonicDeadlineNs) {
    for (;;) {
        pumpEvents();
        if (runEnding()) return;
        const std::int64_t left = monotonicDeadlineNs - monotonicNs();
        if (left <= 0) return;
        // Out of view no picture needs its refresh to the microsecond: one
        // wait for events to the deadline, not a last millisecond slept.
        if (outOfView()) {
            waitForEvent(monotonicDeadlineNs);
            continue;
        }
        if (left <= 2 * kMillisecondNs) break;
        // Event waits are counted in whole milliseconds: the last one is slept.
        waitForEvent(monotonicDeadlineNs - kMillisecondNs);
    }
    sleepUntil(monotonicDeadlineNs);
}

void WindowDisplay::showTextIfChanged() {
    if (!textChanged_ || !display_ || display_->mode->graphics) return;
    preparedFor_ = -1;  // the text as it is now
    present(*display_, 0);
}

std::optional<Keystroke> WindowDisplay::takeFromTypeAhead() {
    const std::optional<Keystroke> k = typeAhead_.take();
    if (k) unseen_ = false;
    return k;
}

std::optional<Keystroke> WindowDisplay::takeKeystroke(std::int64_t waitNs) {
    showTextIfChanged();
    pumpEvents();
    if (typeAhead_.empty() && waitNs > 0) {
        const std::int64_t deadline = monotonicNs() + waitNs;
        while (typeAhead_.empty() && !runEnding() && monotonicNs() < deadline) {
            waitForEvent(deadline);
        }
    }
    return takeFromTypeAhead();
}

void WindowDisplay::waitForKeystroke() {
    showTextIfChanged();
    pumpEvents();
    while (typeAhead_.empty() && !runEnding()) waitForEvent(monotonicNs() + 100 * kMillisecondNs);
    takeFromTypeAhead();
}

void WindowDisplay::finish(const DisplayState& display, const DisplayFinish& how) {
    // A window the run was given shows what it showed before, however the
    // run ends: the desktop's background comes back on the root window.
    if (screen_.given()) {
        showOwnBackground(screen_.window());
        return;
    }
    // Ending on a signal, nothing waits.
    if (how.bySignal || closed_) return;
    screen_.present(display);
    // A screensaver's run ends without waiting.
    if (pointer_) return;
    // Keep the final screen on view, as a terminal keeps it, until the user
    // has seen it: a key or a close. What the user already answered with a
    // key (the title screen's "n") needs no second one. A signal meanwhile
    // ends the wait, and the run's end then dies by it.
    if (keysFromWindow_ && (unseen_ || how.startModeSetAgain)) {
        discardTypeAhead();
        while (!closed_ && typeAhead_.empty() && pendingEndingSignal() == 0) {
            waitForEvent(monotonicNs() + 100 * kMillisecondNs);
        }
    }
}

}  // namespace

std::unique_ptr<DisplayBackend> openWindowDisplay(std::string& error, std::uint32_t windowId,
                                                  bool root, bool fullScreen) {
    auto display = std::make_unique<WindowDisplay>();
    error = display->open(windowId, root, fullScreen);
    if (!error.empty()) return nullptr;
    return display;
}

// The module's entry (see window_module.h).
extern "C" __attribute__((visibility("default"))) DisplayBackend* starfieldOpenWindowDisplay(
    std::string* error, std::uint32_t windowId, bool root, bool fullScreen) {
    return openWindowDisplay(*error, windowId, root, fullScreen).release();
}

}  // namespace starfield
