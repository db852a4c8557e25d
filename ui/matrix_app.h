#pragma once

#include <QApplication>

class DotMatrixFrame;
class Modals;
struct SerialPort;

// The name that captions the message boxes and the program's other small windows. The executable
// is named in lower case, as programs are on Linux; the captions keep the product's name.
inline const QString kApplicationName = QStringLiteral("Orvane");

// Gives the process its application name and version, which captions and --version show.
void NameApplication();

// The application: runs the main window and ends when it closes. Its name, which captions every
// message box, is the executable's file name.
class CMatrixApp : public QApplication {
public:
    CMatrixApp(int &argc, char **argv);

    // Runs the main window modally, loading startFile first unless it is empty, with the Studio
    // beside it when studio is set or the Studio was open when the program last ended. Returns
    // false: the application ends when the window does.
    bool InitInstance(const QString &startFile = {}, bool studio = false);
};

// Runs the main window over frame and port until EXIT, the close box or a stop signal (SIGINT,
// SIGTERM, SIGHUP) ends it, then gives the port back, or withdraws the window's message from the
// display service it was attached to. A stop signal ends the window and every modal window open
// over it at once, asking nothing. A startFile that is not empty is loaded as LOAD would, once
// the window shows. With studio set the Studio opens beside it at start. The text font's file is
// read from the application's settings at start and kept there (FontCommands::Remember). Returns
// whether the Studio was open when the window ended.
bool RunMainWindow(DotMatrixFrame &frame, SerialPort &port, Modals &modals,
                   const QString &startFile = {}, bool studio = false);
