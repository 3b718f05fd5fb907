// Keys from redirected standard input: a real console reads the input from
// a pipe, one byte a poll, every byte value as itself. The end of the input
// ends the process, so each input is polled to its last byte and the pipe
// is then checked to be empty; the end itself is run once, at start-up, in
// a child process that must exit with status 0. The bytes are also taken as
// keystrokes for the keyboard translation.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/headless/headless_display.h"
#include "host/console.h"
#include "services/keyboard.h"

namespace starfield {

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// A console whose standard input is a pipe holding `bytes`; returns the
// pipe's reading end.
int startOnPipe(const std::uint8_t* bytes, std::size_t size) {
    int fds[2];
    require(pipe(fds) == 0);
    require(write(fds[1], bytes, size) == static_cast<ssize_t>(size));
    close(fds[1]);
    ConsoleSetup setup;
    setup.backend = std::make_unique<HeadlessDisplay>();
    setup.standardInputFd = fds[0];
    // The console takes every ending signal at start-up; libFuzzer's own
    // (its per-input timer and -handle_usr1/2) are given back to it.
    constexpr int kFuzzerSignals[] = {SIGALRM, SIGUSR1, SIGUSR2};
    struct sigaction fuzzers[3];
    for (int i = 0; i < 3; ++i) sigaction(kFuzzerSignals[i], nullptr, &fuzzers[i]);
    startConsole(std::move(setup));
    for (int i = 0; i < 3; ++i) sigaction(kFuzzerSignals[i], &fuzzers[i], nullptr);
    require(!console().keysFromDisplay);
    return fds[0];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const pid_t child = fork();
    require(child >= 0);
    if (child == 0) {
        const std::uint8_t x = 'x';
        startOnPipe(&x, 1);
        if (pollKey() != "x") _exit(3);
        pollKey();  // the end of the input ends the run here
        _exit(4);
    }
    int status = 0;
    require(waitpid(child, &status, 0) == child);
    require(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 60000) return 0;  // what a pipe holds without a reader
    const int fd = startOnPipe(data, size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::string key = pollKey();
        require(key.size() == 1 && static_cast<std::uint8_t>(key[0]) == data[i]);
    }
    std::uint8_t rest;
    require(read(fd, &rest, 1) == 0);
    close(fd);

    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const Keystroke k{data[i], data[i + 1]};
        const std::string key = translateKeystroke(k);
        const bool noCharacter = k.character == 0 || k.character == 224 || k.character == 240;
        if (!noCharacter) {
            require(k.character == 253 ? key.empty()
                                       : key == std::string(1, static_cast<char>(k.character)));
        } else if (extendedCodeDelivered(k.extended)) {
            require(key.size() == 2 && key[0] == '\0' &&
                    static_cast<std::uint8_t>(key[1]) == k.extended);
        } else {
            require(key.empty());
        }
    }
    return 0;
}

}  // namespace starfield
