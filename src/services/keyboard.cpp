#include "services/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <thread>

#include "host/console.h"
#include "host/signals.h"
#include "services/run_end.h"

namespace starfield {

namespace {

std::string oneByte(unsigned char byte) {
    try {
        return std::string(1, static_cast<char>(byte));
    } catch (const std::bad_alloc&) {
        fatalError(kOutOfStringSpace, Service::stringStore);
    }
}

// One byte of redirected standard input, or nothing at its end. A pipe
// that delivers nothing waits in poll, which an ending signal's wake-up
// ends even when it comes just before the wait begins.
std::optional<unsigned char> readInputByte() {
    const int fd = console().standardInputFd;
    for (;;) {
        serveRunEnding();
        pollfd fds[2] = {{fd, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
        const int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
        if (ready > 0 && (fds[1].revents & POLLIN)) drainSignalWake();
        if ((ready < 0 && errno == EINTR) || (ready > 0 && fds[0].revents == 0)) continue;
        unsigned char byte = 0;
        const ssize_t n = read(fd, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return std::nullopt;
    }
}

}  // namespace

bool extendedCodeDelivered(std::uint8_t e) {
    return e == 3 || e == 15 || (e >= 16 && e <= 25) || (e >= 30 && e <= 38) ||
           (e >= 44 && e <= 50) || (e >= 59 && e <= 68) || e == 71 || e == 72 || e == 73 ||
           e == 75 || e == 77 || (e >= 79 && e <= 140);
}

std::string translateKeystroke(Keystroke keystroke) {
    const bool noCharacter =
        keystroke.character == 0 || keystroke.character == 224 || keystroke.character == 240;
    if (!noCharacter) {
        if (keystroke.character == 253) return {};
        return oneByte(keystroke.character);
    }
    if (!extendedCodeDelivered(keystroke.extended)) return {};
    std::string key = oneByte(0);
    key.push_back(static_cast<char>(keystroke.extended));
    return key;
}

std::string pollKey() {
    Console& c = console();
    serveRunEnding();
    // A screensaver's run ends at the first key of any kind, as at Esc.
    constexpr unsigned char kEscape = 27;
    if (!c.keysFromDisplay) {
        const auto byte = readInputByte();
        if (!byte) endProgram();
        return oneByte(c.screensaver ? kEscape : *byte);
    }
    const std::int64_t waitNs = c.activitySincePoll ? 0 : c.clock.periodNs;
    c.activitySincePoll = false;
    KeySource* keys = c.backend->keys();
    if (!keys) {
        // No keyboard at all: nothing will come, so at least do not spin.
        if (waitNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(waitNs));
        return {};
    }
    const auto keystroke = keys->takeKeystroke(waitNs);
    serveRunEnding();
    if (!keystroke) return {};
    if (c.screensaver) return oneByte(kEscape);
    return translateKeystroke(*keystroke);
}

std::string charString(std::int16_t code, SourceLocation where) {
    if (code < 0 || code > 255) fatalError(kIllegalFunctionCall, Service::charString, where);
    return oneByte(static_cast<unsigned char>(code));
}

}  // namespace starfield
