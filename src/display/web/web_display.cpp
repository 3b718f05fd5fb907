#include "display/web/web_display.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstring>
#include <deque>

#include "console/console.h"
#include "console/display/window/picture.h"
#include "display/web/web_page.h"

namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;

class WebDisplay final : public DisplayBackend, public KeySource {
public:
    const char* name() const override { return "web"; }
    bool showsOnStandardOutput() const override { return true; }
    bool realTime() const override { return true; }

    void start(const DisplayState& display) override {
        show(display, 0);
        textChanged_ = false;
    }
    void modeChanged(const DisplayState& display) override {
        textChanged_ = !display.mode->graphics;
    }
    void textWritten(const DisplayState&, const TextWrite&) override { textChanged_ = true; }
    void present(const DisplayState& display, std::int64_t) override {
        show(display, static_cast<int>(console().stats.picturesHeld + 1));
        if (!display.mode->graphics) textChanged_ = false;
    }
    void waitUntil(std::int64_t monotonicDeadlineNs) override {
        for (;;) {
            const std::int64_t left = monotonicDeadlineNs - monotonicNs();
            if (left <= 0) return;
            starfield_page_wait(static_cast<int>((left + kMillisecondNs - 1) / kMillisecondNs), 0);
        }
    }
    KeySource* keys() override { return this; }
    void finish(const DisplayState& display, bool) override {
        show(display, 0);
        starfield_page_ended();
    }

    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override {
        showTextIfChanged();
        if (typeAhead_.empty() && waitNs > 0) {
            const std::int64_t deadline = monotonicNs() + waitNs;
            while (typeAhead_.empty()) {
                const std::int64_t left = deadline - monotonicNs();
                if (left <= 0) break;
                starfield_page_wait(static_cast<int>((left + kMillisecondNs - 1) / kMillisecondNs), 1);
            }
        }
        return takeFromTypeAhead();
    }
    void discardTypeAhead() override { typeAhead_.clear(); }
    void waitForKeystroke() override {
        showTextIfChanged();
        while (typeAhead_.empty()) starfield_page_wait(100, 1);
        takeFromTypeAhead();
    }

    void keyPressed(Keystroke k) { typeAhead_.push_back(k); }

private:
    void show(const DisplayState& display, int held) {
        const PictureSize size = pictureSize(display);
        renderPicture(display, picture_.data());
        // The canvas takes R, G, B, A in memory order.
        const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t c = picture_[i];
            picture_[i] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFF) | ((c & 0xFF) << 16);
        }
        starfield_page_show(reinterpret_cast<const std::uint8_t*>(picture_.data()), size.width,
                            size.height, held);
    }
    void showTextIfChanged() {
        const DisplayState& display = console().display;
        if (textChanged_ && !display.mode->graphics) {
            show(display, 0);
            textChanged_ = false;
        }
    }
    std::optional<Keystroke> takeFromTypeAhead() {
        if (typeAhead_.empty()) return std::nullopt;
        const Keystroke k = typeAhead_.front();
        typeAhead_.pop_front();
        return k;
    }

    std::array<std::uint32_t, kMaxPixelWidth * kMaxPixelHeight> picture_{};
    std::deque<Keystroke> typeAhead_;
    bool textChanged_ = false;
};

WebDisplay* theWebDisplay = nullptr;
char keyText[64];

}  // namespace

std::unique_ptr<DisplayBackend> openWebDisplay() {
    auto display = std::make_unique<WebDisplay>();
    theWebDisplay = display.get();
    return display;
}

extern "C" {
EMSCRIPTEN_KEEPALIVE char* starfield_page_key_text() { return keyText; }
EMSCRIPTEN_KEEPALIVE int starfield_page_key(int modifiers) {
    (void)modifiers;
    if (!theWebDisplay) return 0;
    const char* code = keyText;
    const char* key = keyText + 32;
    if (std::strcmp(key, "Escape") == 0) { theWebDisplay->keyPressed({27, 1}); return 1; }
    if (std::strcmp(key, "Enter") == 0) { if (modifiers & 4) return 2; theWebDisplay->keyPressed({13, 28}); return 1; }
    (void)code;
    if (std::strlen(key) == 1) { theWebDisplay->keyPressed({static_cast<std::uint8_t>(key[0]), 0}); return 1; }
    return 0;
}
}
