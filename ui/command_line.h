#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the command line asks for: the window, with a file to load at start, or only a text to
// print before the program ends.
struct CommandLine {
    // The file to load at start, as given; empty for none.
    QString file;
    // --studio: the Studio opens at start beside the main window.
    bool studio = false;
    // Set when the program ends at once: 0 after --help or --version (text goes to standard
    // output), 1 after a mistake (text, which names it, goes to standard error).
    std::optional<int> exitCode;
    QString text;
};

// Parses the arguments, the program's name first: `orvane [--studio] [FILE]`, --help, --version.
// Needs the application object, whose name and version --version prints.
CommandLine ParseCommandLine(const QStringList &arguments);

// Answers --help and --version, which need no display, before the window's application exists:
// prints the text and returns 0. Returns nothing for every other command line, which is parsed
// again once the window's application has taken Qt's own options out of it.
std::optional<int> AnswerWithoutWindow(int argc, char **argv);
