/*
 * A detached thread polls for a pending ending signal, so that a blocked caller cannot hold it up,
 * and sends it again with kill.
 */
#include "display/window/ending_watch.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "host/signals.h"

namespace starfield {

void watchEndingSignals() {
    static bool started = false;
    if (started) return;
    started = true;
    std::thread([] {
        constexpr auto kStep = std::chrono::milliseconds(100);
        int waited = 0;
        for (;;) {
            std::this_thread::sleep_for(kStep);
            const int pending = pendingEndingSignal();
            if (pending == 0) continue;
            // Only steps that find a signal pending count: the 30th of 100 ms reaches 3000 and
            // sends it.
            waited += static_cast<int>(kStep.count());
            if (waited < kEndingPatienceMs) continue;
            kill(getpid(), pending);
            return;
        }
    }).detach();
}

}  // namespace starfield
