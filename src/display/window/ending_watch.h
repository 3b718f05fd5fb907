#pragma once
// An ending signal (SIGTERM from XScreenSaver, say) is served by the frame
// loop, which takes the run through its one way out. A window run can be held
// where no signal reaches it: every X request that waits for an answer
// blocks while another client holds a grab of the server, or while the
// server stops answering. Then the run cannot end, and the program that sent
// the signal waits for it (XScreenSaver once waited 173 s).
namespace starfield {

// From here on, an ending signal that the run has not served within
// kEndingPatienceMs is sent again: a second ending signal ends the process at
// once, with the terminal restored and temporary files removed, as when a
// user presses Ctrl+C twice. Started once; the watch is a thread of its own.
void watchEndingSignals();

constexpr int kEndingPatienceMs = 3000;

}  // namespace starfield
