#include "display/window/window_display.h"

#include <time.h>

#include <cerrno>
#include <csignal>
#include <deque>

#include "display/window/given_window.h"
#include "display/window/key_mapping.h"
#include "display/window/pointer_watch.h"
#include "display/window/server_loss.h"
#include "display/window/window_screen.h"
#include "host/signals.h"

namespace starfield {

namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;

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
        if (error.empty()) watchServerLoss(screen_.window(), serverLost, this);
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
            pointer_.emplace(monotonicNs());
            screen_.hidePointer();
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
        if (closed_) return;
        screen_.render(display);
        preparedFor_ = atNs;
    }
    void present(const DisplayState& display, std::int64_t atNs) override {
        if (closed_) return;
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

    const DisplayState* display_ = nullptr;
    bool keysFromWindow_ = false;
    WindowScreen screen_;
    KeyEventTranslator translator_;
    std::optional<PointerWatch> pointer_;  // a screensaver's run
    std::deque<Keystroke> typeAhead_;
    bool textChanged_ = false;
    // Something was put on view since the program last took a key.
    bool unseen_ = false;
    bool closed_ = false;
    std::int64_t preparedFor_ = -1;  // the refresh of the picture render() made
};

void WindowDisplay::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: screen_.presentAgain(); return;
                default: return;
            }
            break;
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
            if (keysFromWindow_ && !pointer_) translator_.translate(event, typeAhead_);
            return;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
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
    // Where the pointer is on the screen, not in the window: the window
    // may move under it as it goes full screen.
    int x = 0, y = 0;
    if (event.type == SDL_MOUSEMOTION) {
        if (SDL_Window* window = SDL_GetWindowFromID(event.motion.windowID)) {
            SDL_GetWindowPosition(window, &x, &y);
        }
        x += event.motion.x;
        y += event.motion.y;
    }
    const bool stirred = event.type == SDL_KEYDOWN ||
                         (event.type == SDL_MOUSEMOTION && pointer_->moved(x, y, now)) ||
                         (event.type == SDL_MOUSEBUTTONDOWN && pointer_->clicked(now));
    if (stirred && typeAhead_.empty()) typeAhead_.push_back(Keystroke{0, 0});
}

void WindowDisplay::pumpEvents() {
    SDL_Event event;
    while (!closed_ && SDL_PollEvent(&event)) handle(event);
    if (!closed_ && screen_.given() && givenWindowLost()) {
        // The window the run was given is gone: the run ends normally.
        closed_ = true;
        reportEnding({});
    }
}

void WindowDisplay::waitForEvent(std::int64_t monotonicDeadlineNs) {
    const std::int64_t left = monotonicDeadlineNs - monotonicNs();
    if (left <= 0 || closed_) return;
    SDL_Event event;
    const int ms = static_cast<int>((left + kMillisecondNs - 1) / kMillisecondNs);
    if (SDL_WaitEventTimeout(&event, ms)) handle(event);
}

void WindowDisplay::waitUntil(std::int64_t monotonicDeadlineNs) {
    for (;;) {
        pumpEvents();
        if (runEnding()) return;
        const std::int64_t left = monotonicDeadlineNs - monotonicNs();
        if (left <= 0) return;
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
    if (typeAhead_.empty()) return std::nullopt;
    const Keystroke k = typeAhead_.front();
    typeAhead_.pop_front();
    unseen_ = false;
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
