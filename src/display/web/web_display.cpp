#include "display/web/web_display.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "display/shared/monitor_picture.h"
#include "display/web/browser_keys.h"
#include "display/web/web_page.h"
#include "host/console.h"
#include "machine/cp437.h"
#include "machine/type_ahead.h"

namespace starfield {

namespace {

constexpr std::int64_t kMillisecondNs = 1'000'000;
// The wait of starfield_page_wait that only a key ends.
constexpr int kUntilKey = -1;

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
        finished_ = true;
        starfield_page_ended();
    }

    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override {
        showTextIfChanged();
        // A text screen that waits for a key (the title) changes only by a
        // key: the page sleeps until one comes, with no timer running.
        if (typeAhead_.empty() && waitNs > 0 && display_ && !display_->mode->graphics) {
            starfield_page_wait(kUntilKey, 1);
        }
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
        while (typeAhead_.empty()) starfield_page_wait(kUntilKey, 1);
        takeFromTypeAhead();
    }

    // After the end the keys go nowhere, but the page still asks which
    // of them count as a key (one that starts the next run).
    PageKeyResult keyPressed(std::string_view code, std::string_view key, unsigned modifiers) {
        std::deque<Keystroke> typed;
        const PageKeyResult result = pageKeyPress(code, key, modifiers, typed);
        if (!finished_) {
            for (const Keystroke k : typed) typeAhead_.type(k);
        }
        return result;
    }

private:
    void show(const DisplayState& display, int held) {
        const PictureSize size = pictureSize(display);
        renderChanges(display);
        starfield_page_show(reinterpret_cast<const std::uint8_t*>(picture_.data()), size.width,
                            size.height, held, display.mode->graphics ? 0 : 1);
        showTextOfScreen(display);
    }
    // The text on the screen, for the page's reader (a screen reader hears
    // the title, the speed line and "the end."): the rows that hold text,
    // trimmed, one a line. Sent only when it changed.
    void showTextOfScreen(const DisplayState& display) {
        const int columns = display.mode->textColumns;
        const int rows = display.mode->textRows;
        std::size_t length = 0;
        for (int row = 0; row < rows; ++row) {
            std::size_t end = length;
            std::size_t rowStart = length;
            for (int column = 0; column < columns; ++column) {
                const TextCell& cell =
                    display.cells[static_cast<std::size_t>(row * columns + column)];
                const bool written = display.mode->graphics ? cell.attribute != 0 : true;
                const char32_t c = written ? cp437ToUnicode(cell.character) : U' ';
                screenText_[length++] = c;
                if (c != U' ') end = length;
            }
            length = end;
            if (length > rowStart) screenText_[length++] = U'\n';
        }
        const std::u32string_view text(screenText_.data(), length);
        if (text == std::u32string_view(shownText_)) return;
        shownText_.assign(text);
        starfield_page_text(shownText_.data(), static_cast<int>(shownText_.size()));
    }
    // Brings the picture up to date: where only plots changed the pixels
    // since the last one (the 600 of the stars' draw and erase), only those
    // pixels; else all of them.
    void renderChanges(const DisplayState& display) {
        const PixelLog& log = display.pixelLog;
        const bool samePalette =
            colours_.made && std::memcmp(colours_.palette.data(), display.palette.data(),
                                         sizeof colours_.palette) == 0;
        const bool onlyPlots = display.mode->graphics && display.mode == renderedMode_ &&
                               log.complete && log.unlisted == renderedUnlisted_ &&
                               log.listed - renderedListed_ <= kPixelLogSize && samePalette;
        if (onlyPlots) {
            const std::size_t width = static_cast<std::size_t>(display.mode->pixelWidth);
            // A 16-colour mode has four bit planes: only the low four bits of a pixel count.
            const std::uint8_t mask = display.mode->colours == 16 ? 0x0F : 0xFF;
            for (std::uint64_t n = renderedListed_; n < log.listed; ++n) {
                const PlottedPixel p = log.at[n % kPixelLogSize];
                const std::size_t i = p.y * width + p.x;
                picture_[i] = colours_.packed[display.pixels[i] & mask];
            }
        } else {
            renderPicture(display, picture_.data(), colours_);
        }
        renderedMode_ = display.mode;
        renderedListed_ = log.listed;
        renderedUnlisted_ = log.unlisted;
    }
    // In text mode the program shows nothing of its own accord: the text is
    // put on view when it waits for a key.
    void showTextIfChanged() {
        if (textChanged_ && display_ && !display_->mode->graphics) {
            show(*display_, 0);
            textChanged_ = false;
        }
    }
    std::optional<Keystroke> takeFromTypeAhead() { return typeAhead_.take(); }

    const DisplayState* display_ = nullptr;
    // The largest picture: mode 12, 640 x 480.
    std::array<std::uint32_t, kMaxPixelWidth * kMaxPixelHeight> picture_{};
    PictureColours colours_{PixelFormat::abgr8888};
    // What picture_ shows: the mode, and the pixel log's counts, when it was made.
    const ModeDescriptor* renderedMode_ = nullptr;
    std::uint64_t renderedListed_ = 0;
    std::uint64_t renderedUnlisted_ = 0;
    TypeAhead typeAhead_;
    bool textChanged_ = false;
    bool finished_ = false;
    // The screen's text: each cell's character and a line end a row.
    std::array<char32_t, kMaxTextRows*(kMaxTextColumns + 1)> screenText_{};
    std::u32string shownText_;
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

// What the key is (PageKeyResult, whose order page.js knows): 0 a modifier,
// 1 the browser's, 2 a key that gives nothing, 3 a keystroke went into the
// type-ahead, 4 full screen on or off.
EMSCRIPTEN_KEEPALIVE int starfield_page_key(int shift, int ctrl, int alt, int meta, int altGraph,
                                            int numLock, int repeat) {
    using namespace starfield;
    const unsigned modifiers = (shift ? kPageShift : 0) | (ctrl ? kPageCtrl : 0) |
                               (alt ? kPageAlt : 0) | (meta ? kPageMeta : 0) |
                               (altGraph ? kPageAltGraph : 0) | (numLock ? kPageNumLock : 0) |
                               (repeat ? kPageRepeat : 0);
    const char* names = starfield::keyNames;
    const std::string_view code(names);
    const std::string_view key(names + 32);
    // Before the run and after it the page still asks what the key is.
    std::deque<Keystroke> unused;
    const PageKeyResult result = theWebDisplay ? theWebDisplay->keyPressed(code, key, modifiers)
                                               : pageKeyPress(code, key, modifiers, unused);
    return static_cast<int>(result);
}
}
