// The page's entry: the query string as the command line, then the run.
#include <string>
#include <vector>

#include "console/console.h"
#include "display/web/web_display.h"
#include "display/web/web_page.h"
#include "flow/program.h"

int main(int argc, char** argv) {
    ConsoleSetup setup;
    setup.backend = openWebDisplay();
    if (argc > 1 && std::string(argv[1]) == "-X") setup.commandLine = "-X";
    startConsole(std::move(setup));
    runProgram();
}
