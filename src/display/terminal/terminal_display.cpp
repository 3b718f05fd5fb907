#include "display/terminal/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "display/terminal/render/terminal_sequences.h"
#include "display/terminal/terminal_text.h"
#include "host/signals.h"

namespace starfield {

namespace {

// At the end, answers still on their way are waited for this long, so that
// none lands at the shell's prompt.
constexpr std::int64_t kLastAnswersNs = 100'000'000;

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

int lineSettingsFd(const TerminalFds& fds) { return fds.input >= 0 ? fds.input : fds.output; }

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalFds fds, bool keysOnly) : fds_(fds), keysOnly_(keysOnly) {}

TerminalDisplay::~TerminalDisplay() { closeTerminal(fds_); }

void TerminalDisplay::send(std::string_view bytes) {
    if (lostErrno_ != 0 || fds_.output < 0) return;
    while (!bytes.empty()) {
        const ssize_t n = write(fds_.output, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            bytesWritten_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd out{fds_.output, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            lostErrno_ = n < 0 ? errno : EIO;
            return;
        }
    }
}

void TerminalDisplay::setLineSettings(int fd, const termios& settings) {
    while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

void TerminalDisplay::publishRestore() {
    EmergencyRestore restore = changes_.emergencyRestore(fds_.output);
    if (!keysOnly_) {
        std::string first(kCancel);
        first += kResetColours;
        restore.bytes.insert(0, first);
    }
    publishEmergencyRestore(std::move(restore));
}

void TerminalDisplay::start(const DisplayState& display, const DisplayStart&) {
    display_ = &display;
    environment_ = TerminalEnvironment::fromProcess();
    installSignalHandlers(true);
    const int tty = lineSettingsFd(fds_);
    if (tty >= 0 && tcgetattr(tty, &found_) == 0) {
        // What was typed before the start (Return while the program was
        // built, say) is not meant for it.
        if (fds_.input >= 0) tcflush(fds_.input, TCIFLUSH);
        raw_ = rawSettings(found_);
        lineSettings_ = changes_.makeLineSettings(*this, tty, found_, raw_);
    }
    if (!keysOnly_) {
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
    if (fds_.input < 0 || lostErrno_ != 0) return;
    char buffer[4096];
    for (int reads = 0; reads < 16; ++reads) {
        pollfd in{fds_.input, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0) break;
        if (in.revents & POLLIN) {
            const ssize_t n = read(fds_.input, buffer, sizeof buffer);
            if (n > 0) {
                const std::int64_t now = monotonicNs();
                decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now);
                takeDecoded(now);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        }
        if (in.revents & (POLLHUP | POLLERR | POLLNVAL)) lostErrno_ = EIO;  // hung up
        break;
    }
    if (!answersComplete_ && replies_.primaryAttributesSeen) {
        answersComplete_ = true;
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
            }
        }
    }
}

void TerminalDisplay::takeDecoded(std::int64_t nowNs) {
    while (auto input = decoder_.next(nowNs)) {
        if (input->kind == TerminalInput::Kind::reply) {
            collectReply(replies_, input->reply);
        } else if (typeAhead_.size() < TerminalKeyDecoder::kTypeAheadLimit) {
            typeAhead_.push_back(input->keystroke);
        }
    }
}

std::optional<Keystroke> TerminalDisplay::nextKeystroke(std::int64_t nowNs) {
    takeDecoded(nowNs);
    if (typeAhead_.empty()) return std::nullopt;
    const Keystroke k = typeAhead_.front();
    typeAhead_.pop_front();
    return k;
}

bool TerminalDisplay::waitForInput(std::int64_t deadlineNs) {
    pollfd fds[2] = {{signalWakeFd(), POLLIN, 0}, {fds_.input, POLLIN, 0}};
    const nfds_t count = fds_.input >= 0 && lostErrno_ == 0 ? 2 : 1;
    timespec timeout{};
    timespec* limit = nullptr;
    if (deadlineNs >= 0) {
        const std::int64_t left = std::max<std::int64_t>(deadlineNs - monotonicNs(), 0);
        timeout = {static_cast<time_t>(left / 1'000'000'000),
                   static_cast<long>(left % 1'000'000'000)};
        limit = &timeout;
    }
    if (ppoll(fds, count, limit, nullptr) <= 0) return false;
    if (fds[0].revents & POLLIN) drainSignalWake();
    return count == 2 && fds[1].revents != 0;
}

void TerminalDisplay::waitForReplies(std::int64_t deadlineNs) {
    readInput();
    while (!replies_.primaryAttributesSeen && lostErrno_ == 0 && monotonicNs() < deadlineNs) {
        waitForInput(deadlineNs);
        readInput();
    }
}

void TerminalDisplay::serveSignals() {
    // A lost terminal ends the run as its hang-up would.
    if (lostErrno_ != 0) reportEnding({lostErrno_ == EPIPE ? SIGPIPE : SIGHUP});
    const PendingSignals pending = takePendingSignals();
    if (pending.ending != 0 || endingSeen()) return;  // the run's end acts on it
    if (pending.suspend) {
        suspend();
    } else if (pending.continued) {
        // Stopped by someone else: the shell may have set its own modes.
        const int tty = lineSettingsFd(fds_);
        if (changes_.holds(lineSettings_)) setLineSettings(tty, raw_);
        layOutAgain();
    } else if (pending.resized) {
        layOutAgain();
    }
}

void TerminalDisplay::suspend() {
    if (graphicsShown_) {
        out_.clear();
        renderer_.appendCleanup(out_);
        send(out_);
    }
    changes_.undoAll(*this, true);
    stopForSuspend();
    changes_.redoAll(*this);
    if (runEnding()) return;  // a signal while stopped: the run ends now
    lastAttribute_ = -1;
    layOutAgain();
}

void TerminalDisplay::layOutAgain() {
    if (keysOnly_) return;
    updateCapabilities();
    renderer_.configure(capabilities_);
    wholeNext_ = true;
    if (graphicsShown_ && display_ && display_->mode->graphics) drawWhole();
}

void TerminalDisplay::drawWhole() {
    out_.clear();
    renderer_.render(*display_, out_, true);
    wholeNext_ = false;
    send(out_);
}

void TerminalDisplay::leaveGraphics() {
    out_.clear();
    renderer_.appendCleanup(out_);
    send(out_);
    changes_.undo(*this, alternateScreen_);
    graphicsShown_ = false;
    lastAttribute_ = -1;
    publishRestore();
}

void TerminalDisplay::modeChanged(const DisplayState& display) {
    display_ = &display;
    if (keysOnly_) return;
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

void TerminalDisplay::textWritten(const DisplayState&, const TextWrite& write) {
    if (keysOnly_) return;
    out_.clear();
    appendTextWrite(out_, write, lastAttribute_, capabilities_.unicode,
                    capabilities_.colours != ColourDepth::none);
    send(out_);
    serveSignals();
}

void TerminalDisplay::present(const DisplayState& display, std::int64_t) {
    display_ = &display;
    if (keysOnly_ || !display.mode->graphics) return;
    readInput();
    out_.clear();
    renderer_.render(display, out_, wholeNext_);
    wholeNext_ = false;
    send(out_);  // one write for the whole picture
    serveSignals();
}

void TerminalDisplay::waitUntil(std::int64_t monotonicDeadlineNs) {
    // Each frame waits here twice; read the terminal only when it has sent
    // something, so that a frame costs a handful of system calls.
    serveSignals();
    while (!runEnding() && monotonicNs() < monotonicDeadlineNs) {
        if (waitForInput(monotonicDeadlineNs)) readInput();
        serveSignals();
    }
}

std::optional<Keystroke> TerminalDisplay::takeKeystroke(std::int64_t waitNs) {
    serveSignals();
    readInput();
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

void TerminalDisplay::finish(const DisplayState&, const DisplayFinish&) {
    if (finished_ || !started_) return;
    finished_ = true;
    if (lostErrno_ == 0) {
        if (queried_ && !answersComplete_) waitForReplies(queriedAtNs_ + kLastAnswersNs);
        if (graphicsShown_) {
            // The run ended on a graphics screen: the start mode was set
            // again, which here only means the main screen comes back.
            out_.clear();
            renderer_.appendCleanup(out_);
            send(out_);
        }
        if (fds_.input >= 0) tcflush(fds_.input, TCIFLUSH);
    }
    changes_.undoAll(*this);
    publishEmergencyRestore({});  // nothing is left to restore
    removeSuspendAndResizeHandlers();
    closeTerminal(fds_);
}

}  // namespace starfield
