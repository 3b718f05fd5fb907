// The program's entry: the command line, the console, then the phases.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "display/open_display.h"
#include "host/console.h"
#include "host/progress_line.h"
#include "host/signals.h"
#include "program/program.h"
#include "record/recorders.h"
#include "services/run_end.h"

using namespace starfield;

namespace {

// A standard descriptor that came closed would be taken by the first file
// the program opens (a recording would get the program's text). Each is
// opened on /dev/null first, read-only, so that input is at its end and
// output still fails as a closed one does.
void fillClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// --help and --version: text that did not reach standard output is a
// failure, as for any tool.
int printText(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "starfield: standard output: %s\n", std::strerror(errno));
        return kExitOutputLost;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    fillClosedStandardDescriptors();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedCommandLine parsed = parseCommandLine(arguments);
    auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "starfield: %s\n", message.c_str());
        return 2;
    };
    if (!parsed.error.empty()) {
        return refuse(parsed.unknownOption ? parsed.error + std::string(kHelpHint) : parsed.error);
    }
    const std::string windowError =
        settleGivenWindow(parsed.options, std::getenv("XSCREENSAVER_WINDOW"));
    const Options& options = parsed.options;
    if (options.help) return printText(usageText());
    if (options.version) return printText(versionText());
    if (!windowError.empty()) return refuse(windowError);
    // Every display ends on a signal through the one way out, so that the
    // recorders finish and the screen is handed back. The handlers come
    // before anything is made, so that a signal during the start leaves
    // nothing behind either, and a run that cannot have them does not start.
    if (!installSignalHandlers()) {
        return refuse(std::string("cannot handle signals: ") + std::strerror(errno));
    }
    ConsoleSetup setup;
    const std::string recordingError =
        openRecorders({options.framesDirectory, options.gifPath}, setup.sinks);
    if (!recordingError.empty()) return refuse(recordingError);
    OpenedDisplay opened = openDisplay(options.display, options.window, options.screensaver);
    if (!opened.display) return refuse(opened.error);
    setup.backend = std::move(opened.display);
    // A screensaver shows no title screen: its command tail is the switch
    // that skips it.
    setup.commandLine = options.screensaver ? "-X" : options.commandTail;
    setup.screensaver = options.screensaver;
    setup.displayIsConsole = options.windowConsole;
    setup.fixedTimeOfDay = options.clockHundredths;
    setup.refreshHz = options.refreshHz;
    setup.unitMs = options.unitMs;
    setup.printStats = options.stats;
    // A headless recording shows nothing else while it works, which may
    // be for minutes: standard error shows how far it has come.
    const bool recording = options.framesDirectory || options.gifPath;
    if (options.display == DisplayChoice::none && recording && !options.quiet &&
        isatty(STDERR_FILENO) == 1) {
        startProgressLine(STDERR_FILENO);
    }
    try {
        startConsole(std::move(setup));
        runProgram();
    } catch (const std::bad_alloc&) {
        endProgramOutOfMemory();
    }
}
