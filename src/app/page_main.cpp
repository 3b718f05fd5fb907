// The web page's entry: the query string as the command line, then the run.
#include <string>

#include "app/page_command_line.h"
#include "display/web/web_display.h"
#include "display/web/web_page.h"
#include "host/console.h"
#include "program/program.h"

using namespace starfield;

int main(int argc, char** argv) {
    // The page hands its query string over as the one argument.
    const ParsedCommandLine parsed = parsePageCommandLine(argc > 1 ? argv[1] : "");
    if (!parsed.error.empty()) {
        const std::string text = "starfield: " + parsed.error +
                                 ".\nThe page takes -X and the options clock and refresh, as in\n"
                                 "?-X&clock=12:00:00.00&refresh=70";
        starfield_page_refuse(text.c_str());
        return 2;
    }
    const Options& options = parsed.options;
    const double refreshHz = pageRefreshHz(options.refreshHz);
    if (refreshHz != options.refreshHz)
        starfield_page_note(pageRefreshNote(options.refreshHz).c_str());
    ConsoleSetup setup;
    setup.backend = openWebDisplay();
    setup.commandLine = options.commandTail;
    setup.fixedTimeOfDay = options.clockHundredths;
    setup.refreshHz = refreshHz;
    startConsole(std::move(setup));
    runProgram();
}
