// The terminal display on a pseudo-terminal: what it sends on the way in,
// on a mode change and on the way out, and that the line settings come
// back as found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "display/terminal/terminal_display.h"
#include "pty_output.h"

namespace starfield {

namespace {

class TerminalSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // The bytes as written: no line-end translation on the way out.
        ASSERT_EQ(tcgetattr(slave_, &found_), 0);
        found_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &found_), 0);
        TerminalFds fds;
        fds.output = fds.input = slave_;
        display_ = std::make_unique<TerminalDisplay>(fds, false);
    }
    void TearDown() override {
        display_.reset();
        close(slave_);
        close(master_);
    }
    // Everything the display sent so far.
    std::string sent() { return readWhatArrived(master_); }
    void answer(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int master_ = -1;
    int slave_ = -1;
    termios found_{};
    std::unique_ptr<TerminalDisplay> display_;
    DisplayState state;
};

std::size_t at(const std::string& text, const std::string& part) {
    const std::size_t where = text.find(part);
    EXPECT_NE(where, std::string::npos) << "missing " << ::testing::PrintToString(part);
    return where;
}

TEST_F(TerminalSessionTest, GraphicsOnTheAlternateScreenAndEverythingUndoneInReverse) {
    display_->start(state, DisplayStart{true});
    const std::string in = sent();
    termios raw{};
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(raw.c_lflag & ISIG, 0u) << "Ctrl+C, Ctrl+Z and Ctrl+\\ act as in every program";
    EXPECT_LT(at(in, "\x1b[?1036h"), at(in, "\x1b[?25l"));
    EXPECT_LT(at(in, "\x1b[?25l"), at(in, "\x1b[c"));
    answer("\x1b[?62;22c");

    switchMode(state, kMode13);
    display_->modeChanged(state);
    state.pixels[100 * 320 + 160] = 15;
    display_->present(state, 0);
    const std::string graphics = sent();
    EXPECT_LT(at(graphics, "\x1b[?1049h"), at(graphics, "\x1b[2J"));

    // The run ends on the graphics screen: only the main screen comes back.
    switchMode(state, *state.startMode);
    display_->finish(state, DisplayFinish{true, false});
    const std::string out = sent();
    const std::size_t cancel = at(out, "\x18");
    const std::size_t main = at(out, "\x1b[?1049l");
    // The alternate screen is cleared before it is left, in the terminal's
    // own colours and with the cursor at the top, where a terminal without
    // one shows the clear screen; the user's own screen is never cleared.
    const std::size_t clear = at(out, "\x1b[0m\x1b[H\x1b[2J\x1b[?1049l");
    EXPECT_LT(cancel, clear);
    EXPECT_EQ(out.find("\x1b[2J", main), std::string::npos) << "the user's screen was cleared";
    const std::size_t cursor = at(out, "\x1b[0m\x1b[?25h");
    const std::size_t meta = at(out, "\x1b[?1036r");
    EXPECT_LT(cancel, main);
    EXPECT_LT(main, cursor);
    EXPECT_LT(cursor, meta);
    termios back{};
    ASSERT_EQ(tcgetattr(slave_, &back), 0);
    EXPECT_EQ(back.c_lflag, found_.c_lflag);
    EXPECT_EQ(back.c_iflag, found_.c_iflag);
    EXPECT_EQ(back.c_oflag, found_.c_oflag);
}

// Pictures go out as built, without the driver's output processing; the
// text screen, the user's own, gets the terminal's as it was.
TEST_F(TerminalSessionTest, OutputProcessingIsOffOnlyOnTheGraphicsScreen) {
    const auto processed = [this] {
        termios now{};
        EXPECT_EQ(tcgetattr(slave_, &now), 0);
        return (now.c_oflag & OPOST) != 0;
    };
    ASSERT_TRUE(processed()) << "a fresh pseudo-terminal processes output";
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62c");
    EXPECT_TRUE(processed()) << "text mode";
    switchMode(state, kMode13);
    display_->modeChanged(state);
    EXPECT_FALSE(processed()) << "graphics";
    switchMode(state, kMode0Columns80);
    display_->modeChanged(state);
    EXPECT_TRUE(processed()) << "text mode again";
    switchMode(state, kMode13);
    display_->modeChanged(state);
    display_->finish(state, DisplayFinish{true, false});
    termios back{};
    ASSERT_EQ(tcgetattr(slave_, &back), 0);
    EXPECT_EQ(back.c_oflag, found_.c_oflag);
}

TEST_F(TerminalSessionTest, TextModeIsWrittenAtTheCursorAndTheReportStaysOnTheMainScreen) {
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62c");
    sent();
    display_->textWritten(state, {false, "Tolvek", true, 0x07});
    EXPECT_EQ(sent(), "\x1b[0mTolvek\r\n");  // light grey on black: the terminal's own colours

    switchMode(state, kMode13);
    display_->modeChanged(state);
    display_->present(state, 0);
    sent();
    display_->showReport("\r\nIllegal function call\r\n");
    const std::string report = sent();
    EXPECT_LT(at(report, "\x1b[?1049l"), at(report, "Illegal function call"));
    display_->finish(state, DisplayFinish{true, false});
    EXPECT_EQ(sent().find("\x1b[?1049l"), std::string::npos) << "left the main screen twice";
}

TEST_F(TerminalSessionTest, KeysTypedBeforeTheStartAreDropped) {
    answer("\r\ry");  // Return while the program was built, say
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62cz");
    sent();
    auto k = display_->takeKeystroke(50'000'000);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 'z');
    EXPECT_FALSE(display_->takeKeystroke(0));
    display_->finish(state, DisplayFinish{false, false});
}

TEST_F(TerminalSessionTest, KeysOneAPollInTheOrderTyped) {
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62cab\x1b[A");
    sent();
    auto k = display_->takeKeystroke(50'000'000);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 'a');
    k = display_->takeKeystroke(0);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 'b');
    k = display_->takeKeystroke(0);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 0);
    EXPECT_EQ(k->extended, 72);  // Up
    EXPECT_FALSE(display_->takeKeystroke(0));
    display_->finish(state, DisplayFinish{false, false});
}

// A terminal slower than the program: once a fence is out, the pictures
// made before its answer are skipped, and the answer lets the next one go.
TEST_F(TerminalSessionTest, NoPictureGoesWhileItsFenceIsUnanswered) {
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62c");  // it answers, and has no pixels: cell pictures
    switchMode(state, kMode13);
    display_->modeChanged(state);
    sent();
    // Each picture lights one more star, in a cell of its own.
    int frame = 0;
    const auto showNext = [&] {
        ++frame;
        state.pixels[static_cast<std::size_t>(frame * 8 % 200) * 320 + frame * 40 % 320] = 15;
        display_->present(state, 0);
        return sent();
    };
    std::string out;
    for (int i = 0; i < TerminalWriter::kCellPicturesAFence; ++i) out = showNext();
    ASSERT_NE(out.find("\x1b[c"), std::string::npos) << "no fence after a run of pictures";
    EXPECT_EQ(display_->picturesSkipped(), 0u);
    EXPECT_EQ(showNext(), "") << "a picture went while the fence was unanswered";
    EXPECT_EQ(display_->picturesSkipped(), 1u);
    answer("\x1b[?62c");
    EXPECT_FALSE(display_->takeKeystroke(0));  // the display reads the answer
    EXPECT_NE(showNext(), "");
    EXPECT_EQ(display_->picturesSkipped(), 1u);
    display_->finish(state, DisplayFinish{true, false});
}

// A burst of keys fills the type-ahead; the Esc typed after it is still
// there, in the place of the newest key.
TEST_F(TerminalSessionTest, EscAfterABurstIsKeptInAFullTypeAhead) {
    display_->start(state, DisplayStart{true});
    answer("\x1b[?62c");
    answer(std::string(255, 's') + "\x1b");
    sent();
    EXPECT_FALSE(display_->escapeWaiting()) << "a lone Esc is told only once the terminal is quiet";
    usleep(2 * TerminalKeyDecoder::kQuietNs / 1000);
    EXPECT_TRUE(display_->escapeWaiting());
    std::string taken;
    while (auto k = display_->takeKeystroke(0)) taken.push_back(static_cast<char>(k->character));
    EXPECT_EQ(taken, std::string(14, 's') + "\x1b");
    display_->finish(state, DisplayFinish{false, false});
}

}  // namespace

}  // namespace starfield
