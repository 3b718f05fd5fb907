// The program's entry: the command line, the console, then the phases.
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "display/open_display.h"
#include "host/console.h"
#include "program/program.h"
#include "record/recorders.h"

namespace starfield {

// The window display's SDL starts D-Bus for the desktop's services, and
// libdbus keeps a buffer it never frees. The leak checker of the sanitizer
// build looks for this list in the program itself; other builds never call it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

}  // namespace starfield

using namespace starfield;

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    ParsedCommandLine parsed = parseCommandLine(arguments);
    auto refuse = [](const std::string& message) {
        std::fprintf(stderr, "starfield: %s (see 'starfield --help')\n", message.c_str());
        return 2;
    };
    if (!parsed.error.empty()) return refuse(parsed.error);
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    ConsoleSetup setup;
    const std::string recordingError =
        openRecorders({options.framesDirectory, options.gifPath}, setup.sinks);
    if (!recordingError.empty()) return refuse(recordingError);
    OpenedDisplay opened = openDisplay(options.display);
    if (!opened.display) return refuse(opened.error);
    setup.backend = std::move(opened.display);
    setup.commandLine = options.commandTail;
    setup.fixedTimeOfDay = options.clockHundredths;
    setup.refreshHz = options.refreshHz;
    setup.unitMs = options.unitMs;
    setup.printStats = options.stats;
    startConsole(std::move(setup));
    runProgram();
}
