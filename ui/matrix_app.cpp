#include "ui/matrix_app.h"

#include "orvane_version.h"

#include "core/frame.h"
#include "link/display_protocol.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "ui/dialogs/qt_modals.h"
#include "ui/matrix_dlg.h"
#include "ui/studio_window.h"

#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

namespace {
const QString kStudioOpenKey = QStringLiteral("studio/open");

// The process-wide state, alive for the whole run.
DotMatrixFrame g_frame;
SerialPort g_port;
} // namespace

void NameApplication() {
    QCoreApplication::setApplicationName(kApplicationName);
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
}

CMatrixApp::CMatrixApp(int &argc, char **argv) : QApplication(argc, argv) {
    NameApplication();
    setDesktopFileName(QStringLiteral("orvane"));
}

bool CMatrixApp::InitInstance(const QString &startFile, bool studio) {
    QtModals modals;
    // Remembered between runs, so that whoever works in the Studio finds it again.
    QSettings settings(kApplicationName, QStringLiteral("orvane"));
    const bool studioWasOpen = settings.value(kStudioOpenKey, false).toBool();
    settings.setValue(kStudioOpenKey,
                      RunMainWindow(g_frame, g_port, modals, startFile, studio || studioWasOpen));
    return false;
}

bool RunMainWindow(DotMatrixFrame &frame, SerialPort &port, Modals &modals,
                   const QString &startFile, bool studio) {
    CatchStopSignals();
    CMatrixDlg dlg(frame, port, modals);
    dlg.Fonts().Remember();
    // The self-pipe stays readable once a signal came, so the notifier is switched off after its
    // first call. Exiting every event loop also ends the modal windows over the main one.
    QSocketNotifier stop(StopDescriptor(), QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &dlg, [&stop] {
        stop.setEnabled(false);
        QCoreApplication::exit(0);
    });
    if (studio)
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnStudio(); });
    // From the window's own loop, so that a failure box stands over the window shown.
    if (!startFile.isEmpty())
        QTimer::singleShot(0, &dlg, [&dlg, &startFile] { dlg.LoadFile(startFile); });
    dlg.exec();
    dlg.ReleaseDisplay();
    return dlg.Studio() && !dlg.Studio()->ClosedByUser();
}
