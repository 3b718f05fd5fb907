// The signals of the web page's build: a browser sends the program none,
// so nothing is installed and nothing ever comes.
#include "host/signals.h"

namespace starfield {

bool installSignalHandlers() { return true; }
void installSuspendAndResizeHandlers() {}
void removeSuspendAndResizeHandlers() {}
int pendingEndingSignal() { return 0; }
int signalWakeFd() { return -1; }
PendingSignals takePendingSignals() { return {}; }
void drainSignalWake() {}
void publishEmergencyRestore(EmergencyRestore) {}
void publishProgressLine(int, std::size_t) {}
void noteTemporaryFile(const std::string&) {}
void forgetTemporaryFile(const std::string&) {}
void stopForSuspend() {}

}  // namespace starfield
