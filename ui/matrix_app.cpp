#include "ui/matrix_app.h"

#include "core/frame.h"
#include "link/serial_port.h"
#include "ui/matrix_dlg.h"
#include "ui/qt_modals.h"

namespace {
// The process-wide state, alive for the whole run.
DotMatrixFrame g_frame;
SerialPort g_port;
} // namespace

CMatrixApp::CMatrixApp(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(kApplicationName);
    setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    setDesktopFileName(QStringLiteral("orvane"));
}

bool CMatrixApp::InitInstance() {
    QtModals modals;
    CMatrixDlg dlg(g_frame, g_port, modals);
    dlg.exec();
    return false;
}
