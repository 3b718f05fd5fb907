// The title screen, key polling and the ways the run ends.
#include <gtest/gtest.h>

#include <deque>

#include "console_fixture.h"
#include "program/program.h"
#include "services/keyboard.h"
#include "services/run_end.h"
#include "services/screen.h"

namespace starfield {

namespace {

// A keyboard whose type-ahead is filled by the test.
class TypeAhead final : public KeySource {
public:
    // The front is the next key typed; a test fills the queue before it polls and can see
    // afterwards what was left untaken.
    std::deque<Keystroke> keys;
    // One entry for each takeKeystroke call, in nanoseconds, whether or not a key was there to
    // give.
    std::vector<std::int64_t> waits;
    // Notes the wait it was allowed but returns at once, so no test spends real time; an empty
    // queue gives nullopt, as a wait that ran out would.
    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override {
        waits.push_back(waitNs);
        if (keys.empty()) return std::nullopt;
        const Keystroke k = keys.front();
        keys.pop_front();
        return k;
    }
    void discardTypeAhead() override { keys.clear(); }
    void waitForKeystroke() override {}
};

// Hands the console the fixture's own TypeAhead by reference, so that a test can still reach the
// keys and the recorded waits after the console has taken the backend over.
class KeyboardDisplay final : public DisplayBackend {
public:
    explicit KeyboardDisplay(TypeAhead& keys) : keys_(keys) {}
    const char* name() const override { return "keyboard"; }
    KeySource* keys() override { return &keys_; }

private:
    TypeAhead& keys_;
};

class FlowTest : public ConsoleTest {
protected:
    // A console whose keys come from the type-ahead, not from standard input.
    void startWithKeyboard() {
        // The backend has to be in the setup before startConsole takes it. The two flags belong to
        // the console that call makes, so they are set afterwards.
        ConsoleSetup setup;
        setup.backend = std::make_unique<KeyboardDisplay>(typeAhead);
        startConsole(std::move(setup));
        console().keysFromDisplay = true;
        console().textOnDisplay = true;
    }
    TypeAhead typeAhead;
};

// A regular expression, hence the escaped parentheses. The death tests search for it in what the
// child wrote, so the first two title lines are enough although more follow.
const char* const kTitle =
    "Tolvek's Starfield \\(Oh joy!\\)\r\n"
    "----------------------------------------------------\r\n";

// The "y" answers the title, which would otherwise find its input at an end. The whole text is
// compared, so both the order of the lines and their CR LF endings count.
TEST_F(FlowTest, TitleLinesGoToRedirectedOutputInOrder) {
    start("y", false);
    showTitleScreen();
    EXPECT_EQ(output,
              "Tolvek's Starfield (Oh joy!)\r\n"
              "----------------------------------------------------\r\n"
              "You should probably have at LEAST a 386 to run this.\r\n"
              "It runs best on a 486DX/33.  Hit 'n' if you want  to\r\n"
              "abort now.\r\n"
              "-----------------------------------------------------\r\n"
              "'[' makes starfield faster (starts off at max speed.)\r\n"
              "']' slows down starfield (10 settings.)\r\n"
              "<Esc> Quits.\r\n");
}

// Nine title lines starting at row 3 fill rows 3 to 11, which leaves the cursor on row 12; each
// line is one text write.
TEST_F(FlowTest, TitleOnTheScreenInColour7FromTheCursor) {
    start("\x1b");
    display().cursorRow = 3;  // the screen found at start had two lines on it
    showTitleScreen();        // Esc goes on like any other key
    EXPECT_EQ(cellAt(display(), 3, 1).character, 'T');
    EXPECT_EQ(cellAt(display(), 3, 1).attribute, 7);
    EXPECT_EQ(cellAt(display(), 11, 1).character, '<');
    EXPECT_EQ(display().cursorRow, 12);
    EXPECT_EQ(log.textWrites.size(), 9u);
    EXPECT_TRUE(log.modes.empty());  // nothing switched
}

// EXPECT_EXIT runs the block in a child process and matches its standard error alone, so the
// capture is dropped and output goes to descriptor 2. Should the title return instead of ending
// the run, _Exit(3) gives a status that fails the test.
TEST_F(FlowTest, TitleAnswersNAndCapitalNEndTheRun) {
    for (const char* key : {"n", "N"}) {
        EXPECT_EXIT(
            {
                start(key, false);
                console().standardOutputCapture = nullptr;
                console().standardOutputFd = 2;
                showTitleScreen();
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(0), kTitle)
            << key;
    }
}

// The end of redirected input counts as the end of the run: status 0, and by the pattern "^$" not
// a byte of output.
TEST_F(FlowTest, EmptyRedirectedInputEndsTheRunQuietly) {
    EXPECT_EXIT(
        {
            start("", false);
            console().standardOutputCapture = nullptr;
            console().standardOutputFd = 2;
            pollKey();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

// Takes in byte 0 and Esc. Comparing with a string of length one tells a zero byte from the empty
// string that stands for no key.
TEST_F(FlowTest, RedirectedInputGivesEveryByteAsItIs) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    start(all);
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(pollKey(), std::string(1, static_cast<char>(b)));
    }
}

TEST_F(FlowTest, ConsumedKeysKeepTheTitleWaiting) {
    startWithKeyboard();
    // Each pair is a character and a scan code, as in '[' with 26. The first three pairs are
    // swallowed and the fourth answers the title, so four of the five are gone and the title must
    // not throw away the rest.
    typeAhead.keys = {{0, 0}, {0, 1}, {253, 0}, {0, 59}, {'[', 26}};
    showTitleScreen();                     // F1 answers it
    ASSERT_EQ(typeAhead.keys.size(), 1u);  // "[" is left for the animation
    EXPECT_EQ(pollKey(), "[");
}

// A first poll may not wait at all; a poll straight after another may wait up to one refresh
// period, so that an idle loop does not spin. Printing in between counts as work and brings the
// next wait back to 0, which gives 0, period, 0, period.
TEST_F(FlowTest, PollsThatFollowPollsMayWaitOneRefresh) {
    startWithKeyboard();
    typeAhead.keys.clear();
    pollKey();
    pollKey();
    printText("x");
    pollKey();
    pollKey();
    const std::int64_t period = console().clock.periodNs;
    EXPECT_EQ(typeAhead.waits, (std::vector<std::int64_t>{0, period, 0, period}));
}

TEST_F(FlowTest, TwoKeysTypedAheadComeBackInOrder) {
    startWithKeyboard();
    typeAhead.keys = {{'a', 30}, {'B', 48}};
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), "B");
    // With a keyboard, an empty queue gives an empty string and the run goes on, unlike redirected
    // input at its end.
    EXPECT_EQ(pollKey(), "");
}

// The half of the address before the colon depends on the service, the half after it is the low 16
// bits of the last argument in hexadecimal: 42 gives 002A, and 0x12345 keeps 2345. Code 7 gets the
// general "Unprintable error" text.
TEST(FatalReport, Text) {
    EXPECT_EQ(fatalReport(5, Service::plotPixel, 42),
              "\r\nIllegal function call in module STARFLD  at address 0003:002A\r\n");
    EXPECT_EQ(fatalReport(14, Service::stringStore, 0x12345),
              "\r\nOut of string space in module STARFLD  at address 0009:2345\r\n");
    EXPECT_EQ(fatalReport(7, Service::setScreenMode, 1),
              "\r\nUnprintable error in module STARFLD  at address 0001:0001\r\n");
}

// Each way a screen service can fail ends the run with the report, status 0.
TEST_F(FlowTest, EveryScreenFailureEndsTheRunWithTheReport) {
    // The calls are plain function pointers, so the lambdas below capture nothing; place is the
    // half of the address before the colon.
    struct Case {
        const char* what;
        void (*call)();
        const char* place;
    };
    // Many of the values lie one step past a limit, and the limits follow the mode: colour 32
    // fails in text mode but 256 in mode 13, column 81 at 80 columns but 41 at 40.
    const Case cases[] = {
        {"mode 7", [] { setScreenMode(7); }, "0001"},
        {"mode -1", [] { setScreenMode(-1); }, "0001"},
        {"pixel in text mode", [] { plotPixel(1, 1, 15); }, "0003"},
        {"row 0", [] { moveCursor(0, 1); }, "0004"},
        {"row 26", [] { moveCursor(26, 1); }, "0004"},
        {"column 81", [] { moveCursor(1, 81); }, "0004"},
        {"colour 32", [] { setTextColour(32); }, "0002"},
        {"colour 256 in mode 13",
         [] {
             setScreenMode(13);
             setTextColour(256);
         },
         "0002"},
        {"column 41 in mode 13",
         [] {
             setScreenMode(13);
             moveCursor(1, 41);
         },
         "0004"},
        {"code 256", [] { charString(256); }, "0008"},
        {"code -1", [] { charString(-1); }, "0008"},
    };
    for (const Case& c : cases) {
        // The half after the colon may be any four hexadecimal digits. The closing "$" demands
        // that nothing is written after the report.
        const std::string expected = std::string(
                                         "Illegal function call in module STARFLD  "
                                         "at address ") +
                                     c.place + ":[0-9A-F]{4}\r\n$";
        // The console is started inside the child, so each case begins from a fresh one; a call
        // that returns runs into _Exit(3) and fails.
        EXPECT_EXIT(
            {
                start("", false);
                console().standardOutputCapture = nullptr;
                console().standardOutputFd = 2;
                c.call();
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(0), expected)
            << c.what;
    }
}

// Mode 11 is refused while mode 13 shows a plotted pixel. Text is turned away from the display so
// that the report reaches descriptor 2, where the match looks for it.
TEST_F(FlowTest, FailureLeavesTheDisplayAsItWas) {
    start("", true);
    setScreenMode(13);
    plotPixel(4, 4, 9);
    EXPECT_EXIT(
        {
            console().standardOutputCapture = nullptr;
            console().textOnDisplay = false;
            console().standardOutputFd = 2;
            setScreenMode(11);
        },
        ::testing::ExitedWithCode(0), "Illegal function call");
    EXPECT_EQ(display().mode, &kMode13);
    EXPECT_EQ(pixelAt(display(), 4, 4), 9);
}

// The counterpart of the failure cases: the last row, column and colour that each mode accepts. A
// refusal would end the whole process, so reaching SUCCEED is the check. Pixels outside the
// picture are dropped, whereas a cursor place outside it is an error.
TEST_F(FlowTest, AcceptedPlacesAndColoursDoNotFail) {
    start("", true);
    setTextColour(31);
    setTextColour(0);
    moveCursor(25, 80);
    setScreenMode(13);
    setTextColour(255);
    moveCursor(25, 40);
    plotPixel(-1, 5, 15);  // outside the view port: silently nothing
    plotPixel(320, 0, 15);
    setScreenMode(12);
    moveCursor(30, 80);
    setTextColour(15);
    SUCCEED();
}

// Says on stderr how the screen was handed back.
class HandBackDisplay final : public DisplayBackend {
public:
    const char* name() const override { return "hand-back"; }
    void finish(const DisplayState& d, const DisplayFinish& how) override {
        // Written with no newline, since the expected texts are anchored at both ends.
        std::fprintf(stderr, "mode %d set again %d", d.mode->mode, how.startModeSetAgain ? 1 : 0);
    }
};

// The mode named is 0 in every case, because finish sees the start mode even after a run left in
// 13. The flag tells whether it had to be set again: after 13, 12, 0 the screen is back at its
// starting text mode, so it is 0.
TEST(HandBack, StartModeIsSetAgainOnlyWhenTheRunLeftAnother) {
    struct Case {
        std::vector<std::int16_t> modes;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "^mode 0 set again 0$"},
        {{13}, "^mode 0 set again 1$"},
        {{13, 12, 0}, "^mode 0 set again 0$"},
        {{13, 0}, "^mode 0 set again 1$"},  // 40 columns differ from the start
    };
    for (const Case& c : cases) {
        // endProgram must end the child by itself; a block that simply ran to its end would fail
        // the test.
        EXPECT_EXIT(
            {
                ConsoleSetup setup;
                setup.backend = std::make_unique<HandBackDisplay>();
                startConsole(std::move(setup));
                for (auto m : c.modes) setScreenMode(m);
                endProgram();
            },
            ::testing::ExitedWithCode(0), c.expected);
    }
}

}  // namespace

}  // namespace starfield
