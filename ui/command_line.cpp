/*
 * Turns the arguments into a CommandLine: either a file and the Studio flag for the window, or an
 * exit code and a text to print. AnswerWithoutWindow runs this parse under a short-lived core
 * application, so --help and --version are answered before any window exists. Every other line is
 * left for a later parse.
 */
#include "ui/command_line.h"

#include "ui/matrix_app.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

CommandLine ParseCommandLine(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Composes graphics for the serial 8-cell 5x7 LED display."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption studio(
        QStringLiteral("studio"),
        QStringLiteral("Open the Studio, the editor window, beside the main window."));
    parser.addOption(studio);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A pattern or sequence file to load at start."),
                                 QStringLiteral("[FILE]"));
    CommandLine line;
    // Sets exit code 1 and builds a two-line message from the lowercased application name and the
    // parser's error, which ends with a pointer to --help.
    const auto fail = [&](const QString &error) {
        line.exitCode = 1;
        line.text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                        .arg(QCoreApplication::applicationName().toLower(), error);
        return line;
    };
    // parse, unlike process, prints nothing and does not exit, so every outcome, help included,
    // comes back through line.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // --help-all would add the Qt options, which the window takes as for any Qt program.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        line.exitCode = 0;
        line.text = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.exitCode = 0;
        line.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                  QCoreApplication::applicationVersion());
        return line;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return fail(QStringLiteral("only one FILE can be loaded"));
    // value(0) is an empty string when no FILE was given, which the window takes as nothing to
    // load.
    line.file = files.value(0);
    line.studio = parser.isSet(studio);
    return line;
}

std::optional<int> AnswerWithoutWindow(int argc, char **argv) {
    const QCoreApplication core(argc, argv);
    NameApplication();
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
    // A mistake lands here too, along with an ordinary line that has no exit code. The mistake may
    // be a Qt option that only the window's application removes, so the second parse decides
    // whether it is one.
    if (line.exitCode != 0)
        return std::nullopt;
    std::fputs(line.text.toLocal8Bit().constData(), stdout);
    return 0;
}
