#include "display/terminal/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include "display/terminal/render/terminal_sequences.h"
#include "display/terminal/terminal_text.h"
#include "host/signals.h"

namespace starfield {

namespace {

termios rawSettings(termios t) {
    // Keys as they come, unechoed; output as it was. The terminal's signal
    // keys (Ctrl+C, Ctrl+Z, Ctrl+\) act as for every program.
    t.c_iflag &=
        ~static_cast<tcflag_t>(IGNBRK | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
}

// On the graphics screen: the pictures hold no line ends or tabs for the
// terminal driver to change, and without output processing it passes them
// on without looking at every byte.
termios pictureSettings(termios t) {
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    return t;
}

// What a terminal that moves no cursor shows instead of the star field, on
// a line of its own that fits in 80 columns.
constexpr std::string_view kCannotShowNotice =
    "This terminal cannot show the star field: try --display=window or another one.\r\n";

int lineSettingsFd(const TerminalFds& fds) { return fds.input >= 0 ? fds.input : fds.output; }

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalFds fds, bool keysOnly)
    : fds_(fds),
      keysOnly_(keysOnly),
      plainText_(!keysOnly && !movesCursor(TerminalEnvironment::fromProcess())) {}

TerminalDisplay::~TerminalDisplay() {
    writer_.close();
    closeTerminal(fds_);
}

void TerminalDisplay::send(std::string_view bytes) { writer_.send(bytes); }

bool TerminalDisplay::outputReady() {
    return writer_.ready(replies_.primaryAttributesCount, monotonicNs());
}

void TerminalDisplay::sendPicture(std::string& bytes) {
    // Sixel pictures are large and slow to draw: each is fenced. Kitty's are
    // small edits of what changed, fenced as cells are.
    writer_.sendPicture(bytes, capabilities_.pixels == PixelProtocol::sixel, monotonicNs());
}

void TerminalDisplay::renderPicture(std::string& into) {
    into.clear();
    renderer_.render(*display_, into, wholeNext_);
    wholeNext_ = false;
    stale_ = false;
}

void TerminalDisplay::catchUp() {
    if (!stale_ || !graphicsShown_ || !display_ || !display_->mode->graphics) return;
    if (!outputReady()) return;
    renderPicture(prepared_);
    if (presentDue_) return;  // shown at its refresh
    sendPicture(prepared_);
}

void TerminalDisplay::drainOutput(std::int64_t deadlineNs) {
    writer_.writeQueued();
    while (writer_.backlog() && monotonicNs() < deadlineNs) {
        if (waitForInput(deadlineNs)) readInput();
    }
}

void TerminalDisplay::setLineSettings(int fd, const termios& settings) {
    while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

void TerminalDisplay::publishRestore() {
    // Written without blocking there too: a terminal that does not read
    // cannot hold the way out.
    EmergencyRestore restore = changes_.emergencyRestore(writer_.fd());
    if (!drawsNothing()) {
        std::string first(kCancel);
        first += kResetColours;
        restore.bytes.insert(0, first);
    }
    publishEmergencyRestore(std::move(restore));
}

void TerminalDisplay::start(const DisplayState& display, const DisplayStart&) {
    display_ = &display;
    environment_ = TerminalEnvironment::fromProcess();
    installSuspendAndResizeHandlers();
    writer_.open(fds_.output);
    const int tty = lineSettingsFd(fds_);
    if (tty >= 0 && tcgetattr(tty, &found_) == 0) {
        // What was typed before the start (Return while the program was
        // built, say) is not meant for it.
        if (fds_.input >= 0) tcflush(fds_.input, TCIFLUSH);
        raw_ = rawSettings(found_);
        lineSettings_ = changes_.makeLineSettings(*this, tty, found_, raw_);
    }
    if (plainText_) updateCapabilities();  // for the locale's characters
    if (!drawsNothing()) {
        changes_.make(*this, std::string(kMetaSendsEscapeOn), std::string(kMetaSendsEscapeBack));
        std::string shown(kResetColours);
        shown += kCursorShown;
        changes_.make(*this, std::string(kCursorHidden), shown);
        if (fds_.input >= 0) {
            // Sent now and answered while the title is read; nothing waits here.
            send(capabilityQueries(environment_));
            queried_ = true;
            queriedAtNs_ = monotonicNs();
        }
        updateCapabilities();
    }
    publishRestore();
    started_ = true;
}

void TerminalDisplay::updateCapabilities() {
    TerminalSize size;
    winsize ws{};
    if (ioctl(fds_.output, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        size = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
    }
    capabilities_ = decideCapabilities(replies_, environment_, size);
}

void TerminalDisplay::readInput() {
    if (fds_.input < 0 || writer_.lostErrno() != 0) return;
    char buffer[4096];
    // In raw mode a read returns at once, empty when nothing came, so it
    // needs no poll first. A terminal that hung up reads empty too: an
    // empty read asks poll which of the two it was, since a display that
    // never waits (the one that only takes keys) would otherwise read
    // nothing for ever.
    const bool raw = changes_.holds(lineSettings_);
    for (int reads = 0; reads < 16; ++reads) {
        if (!raw) {
            pollfd in{fds_.input, POLLIN, 0};
            if (poll(&in, 1, 0) <= 0) break;
            if ((in.revents & POLLIN) == 0) {
                if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) writer_.lose(EIO);  // hung up
                break;
            }
        }
        const ssize_t n = read(fds_.input, buffer, sizeof buffer);
        if (n > 0) {
            const std::int64_t now = monotonicNs();
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now);
            takeDecoded(now);
            if (static_cast<std::size_t>(n) < sizeof buffer) break;
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n == 0 && raw) {
            pollfd in{fds_.input, POLLIN, 0};
            if (poll(&in, 1, 0) <= 0 || (in.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) break;
        }
        writer_.lose(EIO);  // hung up
        break;
    }
    if (!answersComplete_ && replies_.primaryAttributesSeen) {
        answersComplete_ = true;
        sizeAnswered_ = false;
        // It answers: from now on pictures carry fences.
        writer_.startFences(replies_.primaryAttributesCount);
        if (graphicsShown_) {
            // The answers came after the first picture: lay it out as they say.
            const TerminalCapabilities before = capabilities_;
            updateCapabilities();
            if (before.pixels != capabilities_.pixels ||
                before.synchronizedOutput != capabilities_.synchronizedOutput ||
                before.cellWidthPx != capabilities_.cellWidthPx ||
                before.cellHeightPx != capabilities_.cellHeightPx) {
                renderer_.configure(capabilities_);
                wholeNext_ = true;
                stale_ = true;
            }
        }
    } else if (std::exchange(sizeAnswered_, false) && graphicsShown_) {
        // The pixels asked again after a resize: a zoom changes the cell.
        const TerminalCapabilities before = capabilities_;
        updateCapabilities();
        if (before.cellWidthPx != capabilities_.cellWidthPx ||
            before.cellHeightPx != capabilities_.cellHeightPx) {
            renderer_.configure(capabilities_);
            wholeNext_ = true;
            stale_ = true;
        }
    }
}

void TerminalDisplay::takeDecoded(std::int64_t nowNs) {
    while (auto input = decoder_.next(nowNs)) {
        if (input->kind == TerminalInput::Kind::reply) {
            collectReply(replies_, input->reply, {capabilities_.columns, capabilities_.rows, 0, 0});
            const auto kind = input->reply.kind;
            if (kind == TerminalReply::Kind::cellSizePixels ||
                kind == TerminalReply::Kind::textAreaPixels) {
                sizeAnswered_ = true;
            }
        } else {
            typeAhead_.type(input->keystroke);
        }
    }
}

std::optional<Keystroke> TerminalDisplay::nextKeystroke(std::int64_t nowNs) {
    takeDecoded(nowNs);
    return typeAhead_.take();
}

bool TerminalDisplay::waitForInput(std::int64_t deadlineNs) {
    const bool usable = writer_.lostErrno() == 0;
    pollfd fds[3] = {{signalWakeFd(), POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (usable && fds_.input >= 0) fds[1].fd = fds_.input;
    if (usable && writer_.backlog()) fds[2].fd = writer_.fd();
    timespec timeout{};
    timespec* limit = nullptr;
    if (deadlineNs >= 0) {
        const std::int64_t left = std::max<std::int64_t>(deadlineNs - monotonicNs(), 0);
        timeout = {static_cast<time_t>(left / 1'000'000'000),
                   static_cast<long>(left % 1'000'000'000)};
        limit = &timeout;
    }
    const int ready = ppoll(fds, 3, limit, nullptr);
    inputQuiet_ = fds[1].fd >= 0 && (ready == 0 || (ready > 0 && fds[1].revents == 0));
    if (ready <= 0) return false;
    if (fds[0].revents & POLLIN) drainSignalWake();
    if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) writer_.lose(EIO);  // hung up
    if (fds[2].revents & POLLOUT) writer_.writeQueued();
    if (fds[2].revents & (POLLHUP | POLLERR)) writer_.lose(EIO);
    return fds[1].fd >= 0 && fds[1].revents != 0;
}

void TerminalDisplay::waitForReplies(std::int64_t deadlineNs) {
    readInput();
    while (!replies_.primaryAttributesSeen && writer_.lostErrno() == 0 &&
           monotonicNs() < deadlineNs) {
        waitForInput(deadlineNs);
        readInput();
    }
}

void TerminalDisplay::serveSignals() {
    // A lost terminal ends the run as its hang-up would.
    if (const int lost = writer_.lostErrno()) reportEnding({lost == EPIPE ? SIGPIPE : SIGHUP});
    const PendingSignals pending = takePendingSignals();
    if (pending.ending != 0 || endingSeen()) return;  // the run's end acts on it
    if (pending.suspend) {
        suspend();
    } else if (pending.continued) {
        // Stopped by someone else: the shell may have set its own modes.
        const int tty = lineSettingsFd(fds_);
        if (changes_.holds(lineSettings_)) {
            setLineSettings(tty, graphicsShown_ ? pictureSettings(raw_) : raw_);
        }
        layOutAgain();
    } else if (pending.resized) {
        layOutAgain();
        // Laid out for the cells' pixels as they were; a zoom changes them,
        // and the answers lay the picture out again if they did.
        if (!drawsNothing() && answersComplete_) send(sizeQueries(replies_));
    }
}

void TerminalDisplay::suspend() {
    if (graphicsShown_) {
        out_.clear();
        renderer_.appendCleanup(out_);
        send(out_);
    }
    changes_.undoAll(*this, true);
    drainOutput(monotonicNs() + kLastOutputNs);
    stopForSuspend();
    changes_.redoAll(*this);
    if (runEnding()) return;  // a signal while stopped: the run ends now
    lastAttribute_ = -1;
    layOutAgain();
}

void TerminalDisplay::layOutAgain() {
    if (drawsNothing()) return;
    updateCapabilities();
    renderer_.configure(capabilities_);
    wholeNext_ = true;
    // Drawn again at once, or as soon as the terminal can take it.
    stale_ = true;
    catchUp();
}

void TerminalDisplay::leaveGraphics() {
    out_.clear();
    renderer_.appendCleanup(out_);
    send(out_);
    changes_.undo(*this, alternateScreen_);
    changes_.changeLineSettings(*this, lineSettings_, raw_);
    graphicsShown_ = false;
    stale_ = false;
    lastAttribute_ = -1;
    publishRestore();
}

void TerminalDisplay::modeChanged(const DisplayState& display) {
    display_ = &display;
    if (plainText_ && display.mode->graphics && !noticeShown_) {
        // The keys go on working: Esc ends the run as anywhere.
        noticeShown_ = true;
        send(kCannotShowNotice);
    }
    if (drawsNothing()) return;
    if (display.mode->graphics) {
        if (!graphicsShown_) {
            // The alternate screen is cleared before it is left: where it did
            // not take effect (GNU screen as it comes, the Linux console) the
            // user's own screen is left clean, with the cursor at its top, as
            // a return to text mode leaves it.
            std::string back(kResetColours);
            back += kCursorHome;
            back += kEraseScreen;
            back += kMainScreen;
            alternateScreen_ = changes_.make(*this, std::string(kAlternateScreen), back);
            changes_.changeLineSettings(*this, lineSettings_, pictureSettings(raw_));
            graphicsShown_ = true;
            publishRestore();
            if (queried_ && !answersComplete_) waitForReplies(queriedAtNs_ + kReplyWaitNs);
            updateCapabilities();
            renderer_.configure(capabilities_);
        }
        wholeNext_ = true;
    } else if (graphicsShown_) {
        // The terminal's main screen is the text screen: it comes back as
        // the user left it, with the title above the cursor.
        leaveGraphics();
    }
    serveSignals();
}

void TerminalDisplay::textWritten(const DisplayState& display, const TextWrite& write) {
    if (keysOnly_) return;
    // A terminal that moves no cursor shows the text screens as plain
    // lines, and nothing of the graphics screen.
    if (plainText_ && display.mode->graphics) return;
    out_.clear();
    appendTextWrite(out_, write, lastAttribute_, capabilities_.unicode,
                    !plainText_ && capabilities_.colours != ColourDepth::none);
    send(out_);
    serveSignals();
}

void TerminalDisplay::prepare(const DisplayState& display, std::int64_t) {
    display_ = &display;
    if (drawsNothing() || !display.mode->graphics) return;
    presentDue_ = true;
    // Built now, shown at its refresh; a terminal still busy with the last
    // picture skips it (unless it catches up before the refresh).
    if (outputReady()) {
        renderPicture(prepared_);
    } else {
        stale_ = true;
    }
}

void TerminalDisplay::present(const DisplayState& display, std::int64_t atNs) {
    if (drawsNothing() || !display.mode->graphics) return;
    if (!presentDue_ || display_ != &display) prepare(display, atNs);
    presentDue_ = false;
    if (stale_) {
        ++picturesSkipped_;
    } else {
        sendPicture(prepared_);  // one write for the whole picture
    }
    prepared_.clear();
    serveSignals();
}

void TerminalDisplay::waitUntil(std::int64_t monotonicDeadlineNs) {
    // Read the terminal only when it has sent something, so that a frame
    // costs a handful of system calls.
    serveSignals();
    catchUp();
    while (!runEnding() && monotonicNs() < monotonicDeadlineNs) {
        if (waitForInput(monotonicDeadlineNs)) readInput();
        serveSignals();
        catchUp();
    }
}

std::optional<Keystroke> TerminalDisplay::takeKeystroke(std::int64_t waitNs) {
    serveSignals();
    if (!std::exchange(inputQuiet_, false)) readInput();
    std::int64_t now = monotonicNs();
    if (auto k = nextKeystroke(now)) return k;
    if (waitNs <= 0) return std::nullopt;
    // Nothing happened since the last poll: wait for a key for up to one
    // refresh instead of spinning.
    const std::int64_t end = now + waitNs;
    for (;;) {
        std::int64_t deadline = end;
        if (decoder_.undecided()) deadline = std::min(deadline, decoder_.decideAtNs());
        waitForInput(deadline);
        serveSignals();
        if (runEnding()) return std::nullopt;
        readInput();
        now = monotonicNs();
        if (auto k = nextKeystroke(now)) return k;
        if (now >= end) return std::nullopt;
    }
}

bool TerminalDisplay::escapeWaiting() {
    // The signals are served here too: a run held by standard output still
    // suspends, and still notices that the terminal hung up.
    readInput();
    serveSignals();
    takeDecoded(monotonicNs());
    return typeAhead_.holdsEscape();
}

void TerminalDisplay::discardTypeAhead() {
    readInput();
    decoder_.clear();
    typeAhead_.clear();
}

void TerminalDisplay::waitForKeystroke() {
    for (;;) {
        serveSignals();
        if (runEnding()) return;
        readInput();
        if (nextKeystroke(monotonicNs())) return;
        waitForInput(decoder_.undecided() ? decoder_.decideAtNs() : -1);
    }
}

void TerminalDisplay::showReport(std::string_view text) {
    // The report belongs on the main screen, where it stays after the run.
    if (graphicsShown_) leaveGraphics();
    send(text);
}

std::int64_t TerminalDisplay::answersOwedUntilNs() const {
    std::int64_t until = writer_.fenceOwedUntilNs(replies_.primaryAttributesCount);
    if (queried_ && !answersComplete_) until = std::max(until, queriedAtNs_ + kAnswersLostNs);
    return until;
}

void TerminalDisplay::finish(const DisplayState&, const DisplayFinish& how) {
    if (finished_ || !started_) return;
    finished_ = true;
    // Bounded throughout: a terminal that does not answer or stopped
    // reading holds the end for a few seconds at most, a signal's end for
    // about one.
    const std::int64_t startNs = monotonicNs();
    if (graphicsShown_ && writer_.lostErrno() == 0) {
        // The run ended on a graphics screen: the start mode was set
        // again, which here only means the main screen comes back.
        out_.clear();
        renderer_.appendCleanup(out_);
        send(out_);
    }
    // The answers still owed (the start-up's, the last fence's) are waited
    // for while the terminal does not echo, so that none lands at the
    // shell's prompt.
    std::int64_t answersBy = answersOwedUntilNs();
    if (how.bySignal) answersBy = std::min(answersBy, startNs + kLastAnswersBySignalNs);
    while (writer_.lostErrno() == 0 && fds_.input >= 0 && monotonicNs() < answersBy) {
        waitForInput(answersBy);
        readInput();
        answersBy = std::min(answersBy, answersOwedUntilNs());
    }
    const std::int64_t outputBy = (how.bySignal ? startNs : monotonicNs()) + kLastOutputNs;
    // Dropped while the terminal still does not echo, and again once the
    // restore has gone out.
    if (fds_.input >= 0 && writer_.lostErrno() == 0) tcflush(fds_.input, TCIFLUSH);
    changes_.undoAll(*this);
    drainOutput(outputBy);
    if (fds_.input >= 0 && writer_.lostErrno() == 0) tcflush(fds_.input, TCIFLUSH);
    publishEmergencyRestore({});  // nothing is left to restore
    removeSuspendAndResizeHandlers();
    writer_.close();
    closeTerminal(fds_);
}

}  // namespace starfield
