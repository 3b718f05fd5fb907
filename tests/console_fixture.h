#pragma once
// Runs the program's services on a real console whose display is a
// recording back end and whose redirected standard input is a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/console.h"
#include "starfield/star_field.h"

namespace starfield {

// A display that shows nothing but keeps what it was asked to show.
class RecordingDisplay final : public DisplayBackend {
public:
    struct Log {
        std::vector<std::int64_t> presentTimes;
        std::vector<std::int16_t> modes;
        std::vector<std::string> textWrites;
        int finishes = 0;
        // Called with the picture each time one is held, to look at it then.
        std::function<void(const DisplayState&)> onPresent;
    };
    explicit RecordingDisplay(Log& log) : log_(log) {}
    const char* name() const override { return "recording"; }
    bool showsOnStandardOutput() const override { return true; }
    void modeChanged(const DisplayState& d) override { log_.modes.push_back(d.mode->mode); }
    void textWritten(const DisplayState&, const TextWrite& w) override {
        log_.textWrites.emplace_back(w.text);
    }
    void present(const DisplayState& d, std::int64_t at) override {
        log_.presentTimes.push_back(at);
        if (log_.onPresent) log_.onPresent(d);
    }
    void finish(const DisplayState&, const DisplayFinish&) override { ++log_.finishes; }

private:
    Log& log_;
};

class ConsoleTest : public ::testing::Test {
protected:
    // Starts a console with standard input redirected from `keys`. With
    // textOnScreen the text goes onto the display, else it is captured as
    // standard output.
    void start(const std::string& keys = "", bool textOnScreen = true) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
        close(fds[1]);
        inputFd_ = fds[0];
        ConsoleSetup setup;
        setup.backend = std::make_unique<RecordingDisplay>(log);
        setup.standardInputFd = inputFd_;
        startConsole(std::move(setup));
        console().textOnDisplay = textOnScreen;
        console().standardOutputCapture = &output;
        starField = StarField{};
    }
    void TearDown() override {
        console().standardOutputCapture = nullptr;
        if (inputFd_ >= 0) close(inputFd_);
    }
    DisplayState& display() { return console().display; }

    RecordingDisplay::Log log;
    std::string output;

private:
    int inputFd_ = -1;
};

}  // namespace starfield
