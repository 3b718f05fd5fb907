#pragma once
// The terminal display: text mode is the terminal's own screen, written at
// its cursor; the graphics modes show on its alternate screen through the
// picture renderer; keys come through the key decoder. Every change to the
// terminal is registered with its undo, and every way out of the run, the
// signals included, goes through finish, which undoes them all.
#include <memory>
#include <string>

#include "display/terminal/key_decoder.h"
#include "display/terminal/render/picture_renderer.h"
#include "display/terminal/terminal_changes.h"
#include "display/terminal/terminal_choice.h"
#include "display/terminal/terminal_probe.h"
#include "display/terminal/terminal_writer.h"
#include "host/display_backend.h"
#include "machine/type_ahead.h"

namespace starfield {

class TerminalDisplay final : public DisplayBackend, public KeySource, private TerminalPort {
public:
    // With keysOnly nothing is shown (the display "none" with a terminal's
    // keys): the terminal only gets raw input, and time stays virtual.
    TerminalDisplay(TerminalFds fds, bool keysOnly);
    ~TerminalDisplay() override;

    // How long start-up waits at most for the terminal's answers before the
    // first picture is laid out.
    static constexpr std::int64_t kReplyWaitNs = 20'000'000;

    // The display that shows nothing and only reads a terminal's keys says
    // so in its name.
    const char* name() const override { return keysOnly_ ? "terminal keys" : "terminal"; }
    // Shown nowhere, the text of "none" still goes onto its (recorded)
    // screen when standard output is a terminal, as with every display.
    bool showsOnStandardOutput() const override { return keysOnly_ || fds_.outputIsStandardOutput; }
    bool realTime() const override { return !keysOnly_; }
    void start(const DisplayState& display, const DisplayStart& how) override;
    void modeChanged(const DisplayState& display) override;
    void textWritten(const DisplayState& display, const TextWrite& write) override;
    void prepare(const DisplayState& display, std::int64_t atNs) override;
    void present(const DisplayState& display, std::int64_t atNs) override;
    void waitUntil(std::int64_t monotonicDeadlineNs) override;
    KeySource* keys() override { return fds_.input >= 0 ? this : nullptr; }
    void showReport(std::string_view text) override;
    void finish(const DisplayState& display, const DisplayFinish& how) override;
    std::uint64_t bytesWritten() const override { return writer_.bytesWritten(); }
    std::uint64_t picturesSkipped() const override { return picturesSkipped_; }

    // Answers to the start-up's queries that have not come this long after
    // they were asked are taken as lost (a picture's fence is given up as
    // late). At the end of the run the answers still owed are waited for
    // until then, since an answer that comes after the run reaches the
    // shell; a slow terminal, over a slow link, answers well within it.
    static constexpr std::int64_t kAnswersLostNs = TerminalWriter::kFenceLostNs;
    // A run ended by a signal waits at most this long for them.
    static constexpr std::int64_t kLastAnswersBySignalNs = 500'000'000;
    // The output that restores the terminal gets this long to go out,
    // counted from the end of the wait for answers (from the start of the
    // hand-back when a signal ends the run).
    static constexpr std::int64_t kLastOutputNs = 1'000'000'000;

    std::optional<Keystroke> takeKeystroke(std::int64_t waitNs) override;
    bool escapeWaiting() override;
    void discardTypeAhead() override;
    void waitForKeystroke() override;

private:
    // Hands the bytes to the writer, which never waits: what the terminal
    // does not take now goes out from the waits, as it drains.
    void send(std::string_view bytes) override;
    void setLineSettings(int fd, const termios& settings) override;

    // True when the terminal can take a picture now (see TerminalWriter).
    bool outputReady();
    // Hands a picture to the writer, leaving `bytes` empty.
    void sendPicture(std::string& bytes);
    // Renders the current picture into `into` (empty when nothing changed).
    void renderPicture(std::string& into);
    // A picture was skipped and the terminal can take one now: show the
    // current one at once, or at the refresh when one is due.
    void catchUp();
    // Gives the queued output until the deadline to go out.
    void drainOutput(std::int64_t deadlineNs);

    // Reads what the terminal sent, without waiting.
    void readInput();
    // Takes what the decoder has decided by nowNs: the answers are kept, the
    // keystrokes wait in the type-ahead.
    void takeDecoded(std::int64_t nowNs);
    std::optional<Keystroke> nextKeystroke(std::int64_t nowNs);
    // Waits for input, room for queued output, or a signal until the
    // deadline (-1: no deadline), writing queued output as it may; true
    // when the terminal has sent something (or hung up).
    bool waitForInput(std::int64_t deadlineNs);
    // Acts on the signals that came; an ending one, and a lost terminal, are
    // left to the run's end.
    void serveSignals();
    void suspend();
    void layOutAgain();
    void updateCapabilities();
    void waitForReplies(std::int64_t deadlineNs);
    // When the last answer the terminal owes is taken as lost, or 0 when
    // it owes none.
    std::int64_t answersOwedUntilNs() const;
    void leaveGraphics();
    void publishRestore();

    TerminalFds fds_;
    bool keysOnly_;
    // A terminal that moves no cursor (TERM=dumb: an editor's shell buffer,
    // an IDE's console) gets no escape sequence at all: the text screens as
    // plain lines, one line instead of the star field, and its keys.
    bool plainText_;
    bool noticeShown_ = false;
    bool drawsNothing() const { return keysOnly_ || plainText_; }
    bool started_ = false;
    bool finished_ = false;
    std::uint64_t picturesSkipped_ = 0;
    TerminalWriter writer_;
    // The last wait watched the input and it had nothing: the next poll for
    // a key need not read it (once; a key that came since is seen at the
    // next wait, which returns for it at once).
    bool inputQuiet_ = false;
    std::string prepared_;     // the picture due at the next present
    bool presentDue_ = false;  // prepare came, present has not yet
    bool stale_ = false;       // the terminal lacks the current picture
    TerminalChanges changes_;
    TerminalChanges::Id lineSettings_ = 0;
    TerminalChanges::Id alternateScreen_ = 0;
    termios found_{};
    termios raw_{};
    TerminalKeyDecoder decoder_;
    TerminalReplies replies_;
    TypeAhead typeAhead_;
    PictureRenderer renderer_;
    TerminalEnvironment environment_;
    TerminalCapabilities capabilities_;
    bool queried_ = false;
    bool answersComplete_ = false;  // the primary attributes came
    bool sizeAnswered_ = false;     // an answer of the cell's pixels came since the last look
    std::int64_t queriedAtNs_ = 0;
    bool graphicsShown_ = false;
    bool wholeNext_ = true;
    int lastAttribute_ = -1;
    const DisplayState* display_ = nullptr;
    std::string out_;
};

}  // namespace starfield
