#include "display/web/web_display.h"

#include <emscripten/emscripten.h>

#include <array>
#include <deque>

#include "display/shared/monitor_picture.h"
#include "display/web/browser_keys.h"
#include "display/web/web_page.h"
#include "host/console.h"

namespace starfield {

namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;

int wholeMilliseconds(std::int64_t ns) {
    return static_cast<int>((ns + kMillisecondNs - 1) / kMillisecondNs);
}

class WebDisplay final : public DisplayBackend, public KeySource {
public:
    const char* name() const override { return "web"; }
    bool isWholeConsole() const override { return true; }
    bool showsOnStandardOutput() const override { return true; }
    bool realTime() const override { return true; }

    void start(const DisplayState& display, const DisplayStart&) override {
        display_ = &display;
        show(display, 0);
        textChanged_ = false;
    }
    void modeChanged(const DisplayState& display) override {
        display_ = &display;
        textChanged_ = !display.mode->graphics;
    }
    void textWritten(const DisplayState&, const TextWrite&) override { textChanged_ = true; }
    void present(const DisplayState& display, std::int64_t) override {
        show(display, static_cast<int>(console().stats.picturesHeld + 1));
        if (!display.mode->graphics) textChanged_ = false;
    }
    // The browser runs the page while the program waits: the program yields
    // until the deadline, in whole milliseconds of the page's timers.
    void waitUntil(std::int64_t monotonicDeadlineNs) override {
        for (std::int64_t left; (left = monotonicDeadlineNs - monotonicNs()) > 0;) {
            starfield_page_wait(wholeMilliseconds(left), 0);
        }
    }
    KeySource* keys() override { return this; }
    void showReport(std::string_view text) override {
        starfield_page_report(text.data(), static_cast<int>(text.size()));
    }
    void finish(const DisplayState& display, const DisplayFinish&) override {
        show(display, 0);
        starfield_page_ended();
    }

    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override {
        showTextIfChanged();
        if (typeAhead_.empty() && waitNs > 0) {
            const std::int64_t deadline = monotonicNs() + waitNs;
            for (std::int64_t left; typeAhead_.empty() && (left = deadline - monotonicNs()) > 0;) {
                starfield_page_wait(wholeMilliseconds(left), 1);
            }
        }
        return takeFromTypeAhead();
    }
    void discardTypeAhead() override { typeAhead_.clear(); }
    void waitForKeystroke() override {
        showTextIfChanged();
        while (typeAhead_.empty()) starfield_page_wait(1000, 1);
        takeFromTypeAhead();
    }

    PageKeyResult keyPressed(std::string_view code, std::string_view key, unsigned modifiers) {
        return pageKeyPress(code, key, modifiers, typeAhead_);
    }

private:
    void show(const DisplayState& display, int held) {
        const PictureSize size = pictureSize(display);
        renderPicture(display, picture_.data(), PixelFormat::abgr8888);
        starfield_page_show(reinterpret_cast<const std::uint8_t*>(picture_.data()), size.width,
                            size.height, held);
    }
    // In text mode the program shows nothing of its own accord: the text is
    // put on view when it waits for a key.
    void showTextIfChanged() {
        if (textChanged_ && display_ && !display_->mode->graphics) {
            show(*display_, 0);
            textChanged_ = false;
        }
    }
    std::optional<Keystroke> takeFromTypeAhead() {
        if (typeAhead_.empty()) return std::nullopt;
        const Keystroke k = typeAhead_.front();
        typeAhead_.pop_front();
        return k;
    }

    const DisplayState* display_ = nullptr;
    // The largest picture: mode 12, 640 x 480.
    std::array<std::uint32_t, kMaxPixelWidth * kMaxPixelHeight> picture_{};
    std::deque<Keystroke> typeAhead_;
    bool textChanged_ = false;
};

WebDisplay* theWebDisplay = nullptr;

// The page writes a key's code and key here, each ended by a NUL.
char keyNames[64];

}  // namespace

std::unique_ptr<DisplayBackend> openWebDisplay() {
    auto display = std::make_unique<WebDisplay>();
    theWebDisplay = display.get();
    return display;
}

}  // namespace starfield

// The page's side (page_keys.js): a key press, as the browser names it.
extern "C" {

EMSCRIPTEN_KEEPALIVE char* starfield_page_key_names() { return starfield::keyNames; }

// 0: no keystroke, 1: a keystroke went into the type-ahead, 2: full screen on or off.
EMSCRIPTEN_KEEPALIVE int starfield_page_key(unsigned modifiers) {
    using starfield::PageKeyResult;
    if (!starfield::theWebDisplay) return 0;
    const char* names = starfield::keyNames;
    const std::string_view code(names);
    const std::string_view key(names + 32);
    switch (starfield::theWebDisplay->keyPressed(code, key, modifiers)) {
        case PageKeyResult::nothing: return 0;
        case PageKeyResult::keystroke: return 1;
        case PageKeyResult::fullScreen: return 2;
    }
    return 0;
}
}
