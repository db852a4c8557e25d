// The port commands of the main window: Open Port and TEST.
#include "ui/matrix_dlg.h"

#include "link/display_protocol.h"
#include "link/port_names.h"
#include "link/serial_port.h"
#include "ui/modals.h"

#include <QComboBox>

void CMatrixDlg::OnTest() {
    // With no open port every write fails, and that is no news: TEST is disabled then.
    const bool open = StateOf(m_port.handle) == PortState::Open;
    const UploadOutcome sent = UploadFrame(m_port, m_frame);
    if (!open)
        return;
    if (sent.deviceGone)
        ReportDeviceGone();
    else if (sent.untaken > 0)
        m_modals.ShowMessage(
            this,
            QStringLiteral("The display did not take %1 of the %2 bytes.")
                .arg(sent.untaken)
                .arg(kUploadBytes),
            MessageIcon::Warning,
            QStringLiteral("Device: %1\nThe display is busy or has stopped reading. Every byte "
                           "was sent; click TEST to send the pattern again.")
                .arg(m_portDevice));
}

void CMatrixDlg::ReportDeviceGone() {
    Disconnect(m_port);
    m_modals.ShowMessage(this, QStringLiteral("The device %1 went away.").arg(m_portDevice),
                         MessageIcon::Warning,
                         QStringLiteral("It was unplugged, or the program behind it stopped. The "
                                        "port is closed; connect the display, then click Open "
                                        "Port."));
}

void CMatrixDlg::OnOpenPort() {
    // What Open Port opens is what the field shows: a typed entry name selects that entry.
    const PortChoice choice = ChoosePort(m_portList->currentText().toStdString());
    if (choice.entry >= 0)
        m_portList->setCurrentIndex(choice.entry);
    m_portDevice = QString::fromStdString(choice.device);
    const std::uint32_t error = ConnectDevice(m_port, choice.device);
    if (error != 0)
        m_modals.ShowMessage(this, QString::fromStdString(OpenFailureMessage(choice.name)),
                             MessageIcon::Warning,
                             QString::fromStdString(DescribeOpenFailure(choice, error)));
}
