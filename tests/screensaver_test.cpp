// The console a run has: where its keys come from and where its text goes,
// by what standard input and output are; and a screensaver's run, which
// any key ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <string>

#include "console_fixture.h"
#include "host/console.h"
#include "picture_files.h"
#include "services/keyboard.h"

namespace starfield {

namespace {

// A display with a keyboard whose type-ahead the test fills; a console of
// its own (as the window is) or not (as the headless display is).
class KeysDisplay final : public DisplayBackend, public KeySource {
public:
    explicit KeysDisplay(bool ownConsole) : ownConsole_(ownConsole) {}
    const char* name() const override { return "keys"; }
    bool showsOnStandardOutput() const override { return true; }
    bool consoleOfItsOwn() const override { return ownConsole_; }
    KeySource* keys() override { return this; }
    void start(const DisplayState&, const DisplayStart& how) override { started = how; }
    std::optional<Keystroke> takeKeystroke(std::int64_t) override {
        if (typeAhead.empty()) return std::nullopt;
        const Keystroke k = typeAhead.front();
        typeAhead.pop_front();
        return k;
    }
    void discardTypeAhead() override { typeAhead.clear(); }
    void waitForKeystroke() override {}

    std::deque<Keystroke> typeAhead;
    DisplayStart started;

private:
    bool ownConsole_;
};

// Standard input or output of one kind, open for the test's life.
struct Stream {
    const char* kind;
    int fd = -1;
    int other = -1;  // the far end of a pipe or socket
};

Stream openStream(const char* kind, const std::string& file) {
    Stream s{kind};
    const std::string k = kind;
    int pair[2] = {-1, -1};
    if (k == "/dev/null") s.fd = open("/dev/null", O_RDWR);
    if (k == "file") s.fd = open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (k == "pipe" && pipe(pair) == 0) s = Stream{kind, pair[0], pair[1]};
    if (k == "socket" && socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0) {
        s = Stream{kind, pair[0], pair[1]};
    }
    if (k == "terminal") {
        s.fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (s.fd >= 0 && (grantpt(s.fd) != 0 || unlockpt(s.fd) != 0)) s.fd = -1;
        if (s.fd >= 0) {
            s.other = s.fd;
            s.fd = open(ptsname(s.other), O_RDWR | O_NOCTTY);
        }
    }
    if (k == "closed") s.fd = 1000;  // no such descriptor
    return s;
}

void closeStream(const Stream& s) {
    if (s.fd >= 0 && s.fd != 1000) close(s.fd);
    if (s.other >= 0) close(s.other);
}

TEST(Console, DataStreamsAreThePipesSocketsAndFiles) {
    ScratchDirectory dir;
    const struct {
        const char* kind;
        bool stream;
    } cases[] = {{"pipe", true},       {"socket", true},    {"file", true},
                 {"/dev/null", false}, {"terminal", false}, {"closed", false}};
    for (const auto& c : cases) {
        const Stream s = openStream(c.kind, dir / "file");
        ASSERT_NE(s.fd, -1) << c.kind;
        EXPECT_EQ(isDataStream(s.fd), c.stream) << c.kind;
        closeStream(s);
    }
}

// Keys come from standard input when it is a stream of data; from the
// display when it is a terminal, and, for a console of its own (the window
// started from a desktop's menu), also when it is /dev/null or closed. The
// text goes by the same rule.
TEST(Console, KeysAndTextFollowStandardInputAndOutput) {
    ScratchDirectory dir;
    const struct {
        const char* kind;
        bool ownConsole;
        bool fromDisplay;
    } cases[] = {
        {"pipe", true, false},       {"socket", true, false},   {"file", true, false},
        {"terminal", true, true},    {"/dev/null", true, true}, {"closed", true, true},
        {"pipe", false, false},      {"file", false, false},    {"terminal", false, true},
        {"/dev/null", false, false}, {"closed", false, false},
    };
    for (const auto& c : cases) {
        const Stream in = openStream(c.kind, dir / "in");
        const Stream out = openStream(c.kind, dir / "out");
        auto display = std::make_unique<KeysDisplay>(c.ownConsole);
        KeysDisplay& keys = *display;
        ConsoleSetup setup;
        setup.backend = std::move(display);
        setup.standardInputFd = in.fd;
        setup.standardOutputFd = out.fd;
        startConsole(std::move(setup));
        EXPECT_EQ(console().keysFromDisplay, c.fromDisplay) << c.kind << " own " << c.ownConsole;
        EXPECT_EQ(keys.started.keysFromDisplay, c.fromDisplay) << c.kind;
        EXPECT_EQ(console().textOnDisplay, c.fromDisplay) << c.kind << " own " << c.ownConsole;
        console().backend.reset();
        closeStream(in);
        closeStream(out);
    }
}

class ScreensaverTest : public ConsoleTest {};

TEST_F(ScreensaverTest, EveryKeystrokeIsEsc) {
    auto display = std::make_unique<KeysDisplay>(true);
    KeysDisplay& keys = *display;
    ConsoleSetup setup;
    setup.backend = std::move(display);
    setup.screensaver = true;
    startConsole(std::move(setup));
    console().keysFromDisplay = true;
    EXPECT_TRUE(keys.started.screensaver);
    EXPECT_EQ(pollKey(), "");
    // An ordinary key, an extended one, one consumed without a result, and
    // what the display reports for a key or a stir that gives none.
    keys.typeAhead = {{'[', 26}, {0, 59}, {0, 1}, {253, 0}, {0, 0}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pollKey(), "\x1b") << i;
    EXPECT_EQ(pollKey(), "");
}

TEST_F(ScreensaverTest, EveryRedirectedByteIsEsc) {
    start(std::string("s\0]", 3));
    console().screensaver = true;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pollKey(), "\x1b") << i;
}

TEST_F(ScreensaverTest, OtherwiseKeysAreAsTyped) {
    start("s[");
    EXPECT_EQ(pollKey(), "s");
    EXPECT_EQ(pollKey(), "[");
}

}  // namespace

}  // namespace starfield
