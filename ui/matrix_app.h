#pragma once

#include <QApplication>

// The application: runs the main window and ends when it closes. Its name, which captions every
// message box, is the executable's file name.
class CMatrixApp : public QApplication {
public:
    CMatrixApp(int &argc, char **argv);

    // Runs the main window modally. Returns false: the application ends when the window does.
    bool InitInstance();
};
