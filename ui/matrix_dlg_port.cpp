// The port commands of the main window: Open Port and TEST.
#include "ui/matrix_dlg.h"

#include "link/display_protocol.h"
#include "link/open_failure.h"
#include "link/port_names.h"
#include "link/serial_port.h"
#include "ui/modals.h"
#include "ui/open_failure_details.h"
#include "ui/port_list.h"

void CMatrixDlg::OnTest() {
    // With no open port every write fails, and that is no news: TEST is disabled then.
    const bool open = StateOf(m_port.handle) == PortState::Open;
    const UploadOutcome sent = UploadFrame(m_port, m_frame);
    if (open)
        ReportUpload(sent);
}

void CMatrixDlg::ReportUpload(const UploadOutcome &sent, const QString &after) {
    const QString tail = after.isEmpty() ? QString() : QStringLiteral(" ") + after;
    if (sent.deviceGone)
        ReportDeviceGone(tail);
    else if (sent.untaken > 0)
        m_modals.ShowMessage(
            this,
            QStringLiteral("The display did not take %1 of the %2 bytes.")
                .arg(sent.untaken)
                .arg(kUploadBytes),
            MessageIcon::Warning,
            QStringLiteral("Device: %1\nThe display is busy or has stopped reading. Every byte "
                           "was sent; click TEST to send the pattern again.%2")
                .arg(m_portDevice, tail));
}

void CMatrixDlg::ReportDeviceGone(const QString &tail) {
    Disconnect(m_port);
    // The lamp and TEST show the closed port before the box opens: a box opened inside a tick
    // holds the ticks back until it closes.
    update(ShowPortState());
    m_modals.ShowMessage(this, QStringLiteral("The device %1 went away.").arg(m_portDevice),
                         MessageIcon::Warning,
                         QStringLiteral("It was unplugged, or the program behind it stopped. The "
                                        "port is closed; connect the display, then click Open "
                                        "Port.%1")
                             .arg(tail));
}

void CMatrixDlg::OnOpenPort() {
    // What Open Port opens is what the field shows: a typed entry name selects that entry.
    const PortChoice choice = ChoosePort(m_portList->currentText().toStdString());
    if (choice.entry >= 0)
        m_portList->setCurrentIndex(choice.entry);
    m_portDevice = QString::fromStdString(choice.device);
    m_sent.reset();
    const std::uint32_t error = ConnectDevice(m_port, choice.device);
    if (error != 0)
        m_modals.ShowMessage(this, QString::fromStdString(OpenFailureMessage(choice.name)),
                             MessageIcon::Warning,
                             OpenFailureDetails(DescribeOpenFailure(choice, error)));
}
