/*
 * Starts the program: prepares the process, answers some command lines without a window, then
 * parses the arguments and either prints text, to stdout for exit code 0 and stderr otherwise, or
 * runs the editor.
 */
#include "link/process_setup.h"
#include "ui/command_line.h"
#include "ui/matrix_app.h"

#include <cstdio>

int main(int argc, char **argv) {
    PrepareProcess();
    if (const std::optional<int> answered = AnswerWithoutWindow(argc, argv))
        return *answered;
    CMatrixApp app(argc, argv);
    const CommandLine line = ParseCommandLine(app.arguments());
    if (line.exitCode) {
        std::fputs(line.text.toLocal8Bit().constData(), *line.exitCode == 0 ? stdout : stderr);
        return *line.exitCode;
    }
    app.InitInstance(line.file, line.studio);
    EndByStopSignal();
    return 0;
}
