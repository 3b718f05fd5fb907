// The terminal writer on real pseudo-terminals and pipes: it never blocks,
// whatever the terminal reads; what it could not write goes out later, in
// order; a picture's fence holds the next picture back until the terminal
// answers it or it is given up; and the terminal's description is left as
// it was found.
#include "display/terminal/terminal_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "host/display_backend.h"
#include "pty_output.h"

namespace starfield {

namespace {

class TerminalWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        cfmakeraw(&t);  // the bytes as written
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    }
    void TearDown() override {
        writer_.close();
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    // Everything the terminal has been given so far.
    std::string received() { return readWhatArrived(master_); }

    int master_ = -1;
    int slave_ = -1;
    TerminalWriter writer_;
};

TEST_F(TerminalWriterTest, ATerminalThatDoesNotReadNeverHoldsTheWriterAndGetsEverythingLater) {
    writer_.open(slave_);
    // Far more than a pseudo-terminal holds, in numbered pieces, so that
    // the order shows in what arrives.
    std::string expected;
    const std::int64_t before = monotonicNs();
    for (int i = 0; i < 2000; ++i) {
        const std::string piece = std::to_string(i) + std::string(200, 'x') + "\n";
        writer_.send(piece);
        expected += piece;
    }
    EXPECT_LT(monotonicNs() - before, 2'000'000'000) << "the writes waited for the terminal";
    EXPECT_TRUE(writer_.backlog());
    EXPECT_LT(writer_.bytesWritten(), expected.size());
    EXPECT_FALSE(writer_.ready(0, monotonicNs())) << "a picture would go behind a backlog";

    std::string arrived;
    for (int rounds = 0; rounds < 10000 && writer_.backlog(); ++rounds) {
        arrived += received();
        writer_.writeQueued();
    }
    arrived += received();
    EXPECT_FALSE(writer_.backlog());
    EXPECT_EQ(writer_.bytesWritten(), expected.size());
    EXPECT_TRUE(arrived == expected) << "the bytes arrived changed or out of order";
    EXPECT_TRUE(writer_.ready(0, monotonicNs()));
}

TEST_F(TerminalWriterTest, NoFencesUntilTheTerminalHasAnswered) {
    writer_.open(slave_);
    std::string picture = "pixels";
    writer_.sendPicture(picture, true, monotonicNs());
    EXPECT_TRUE(picture.empty());
    EXPECT_EQ(received(), "pixels");
    EXPECT_TRUE(writer_.ready(0, monotonicNs()));
}

TEST_F(TerminalWriterTest, APictureWaitsForTheLastPicturesFence) {
    writer_.open(slave_);
    writer_.startFences(1);  // the start-up's answer came
    const std::int64_t now = monotonicNs();
    std::string picture = "first";
    writer_.sendPicture(picture, true, now);
    EXPECT_EQ(received(), "first\x1b[c");
    EXPECT_TRUE(writer_.fenceOwed(1, now));
    EXPECT_EQ(writer_.fenceOwedUntilNs(1), now + TerminalWriter::kFenceLostNs);
    EXPECT_EQ(writer_.fenceOwedUntilNs(2), 0);
    EXPECT_FALSE(writer_.ready(1, now)) << "the next picture would not wait for the fence";
    EXPECT_FALSE(writer_.ready(1, now + TerminalWriter::kFenceLostNs / 2));
    EXPECT_TRUE(writer_.ready(2, now)) << "the answer came";
    EXPECT_FALSE(writer_.fenceOwed(2, now));
}

TEST_F(TerminalWriterTest, AFenceNeverAnsweredIsGivenUpAndTheNextOneCounts) {
    writer_.open(slave_);
    writer_.startFences(0);
    const std::int64_t sent = monotonicNs();
    std::string picture = "first";
    writer_.sendPicture(picture, true, sent);
    const std::int64_t late = sent + TerminalWriter::kFenceLostNs;
    EXPECT_FALSE(writer_.fenceOwed(0, late));
    EXPECT_TRUE(writer_.ready(0, late));
    // The next fence is owed again, whatever became of the lost one.
    picture = "second";
    writer_.sendPicture(picture, true, late);
    EXPECT_EQ(received(), "first\x1b[csecond\x1b[c");
    EXPECT_FALSE(writer_.ready(0, late));
    EXPECT_TRUE(writer_.ready(1, late));
}

TEST_F(TerminalWriterTest, CellPicturesGetAFenceEveryFewPictures) {
    writer_.open(slave_);
    writer_.startFences(0);
    for (int i = 1; i <= 2 * TerminalWriter::kCellPicturesAFence; ++i) {
        std::string picture = "c";
        writer_.sendPicture(picture, false, monotonicNs());
        const bool fenced = received() == "c\x1b[c";
        EXPECT_EQ(fenced, i % TerminalWriter::kCellPicturesAFence == 0) << "picture " << i;
    }
}

TEST_F(TerminalWriterTest, ALostTerminalIsNoLongerWrittenTo) {
    writer_.open(slave_);
    close(master_);
    master_ = -1;
    writer_.send("into the void");
    EXPECT_NE(writer_.lostErrno(), 0);
    EXPECT_FALSE(writer_.backlog());
    const std::uint64_t written = writer_.bytesWritten();
    writer_.send("more");
    EXPECT_EQ(writer_.bytesWritten(), written);
}

TEST_F(TerminalWriterTest, TheTerminalsOwnDescriptionStaysBlocking) {
    writer_.open(slave_);
    EXPECT_NE(writer_.fd(), slave_) << "a description of the writer's own";
    EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(writer_.fd(), F_GETFL) & O_NONBLOCK, 0);
    const int own = writer_.fd();
    writer_.close();
    EXPECT_EQ(writer_.fd(), -1);
    EXPECT_EQ(fcntl(own, F_GETFD), -1) << "its own description was left open";
}

// Where no description of its own can be had (not a terminal), the given
// one is made non-blocking for the run and put back at the end.
TEST(TerminalWriterOnAPipe, TheGivenDescriptionComesBackAsFound) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    TerminalWriter writer;
    writer.open(ends[1]);
    EXPECT_EQ(writer.fd(), ends[1]);
    EXPECT_NE(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
    writer.send(std::string(1 << 20, 'x'));  // more than a pipe holds
    EXPECT_TRUE(writer.backlog());
    writer.close();
    EXPECT_EQ(fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace

}  // namespace starfield
