/*
 * Turns the window's Open Port and TEST requests into calls on the display session. When they
 * fail, it shows warning boxes over the owner through Modals. A failed open is described from the
 * chosen entry and the session's error code. Upload trouble arrives from TEST directly or from the
 * session's streamFailed signal, and both paths meet in ReportUpload, which names the session's
 * current device.
 */
#include "ui/commands/port_commands.h"

#include "app/display_session.h"
#include "link/open_failure.h"
#include "link/port_names.h"
#include "ui/dialogs/open_failure_details.h"
#include "ui/modals.h"
#include "ui/widgets/port_list.h"

PortCommands::PortCommands(DisplaySession &session, Modals &modals, QWidget *owner)
    : m_session(session), m_modals(modals), m_owner(owner) {
    // Streamed uploads report through this signal, and the extra sentence tells the user both have
    // stopped.
    connect(&m_session, &DisplaySession::streamFailed, this, [this](const UploadOutcome &sent) {
        ReportUpload(sent, QStringLiteral("Playback has stopped and Live is off."));
    });
}

void PortCommands::OpenPort(PortList &list) {
    // What Open Port opens is what the field shows.
    const PortChoice choice = list.Choice();
    // A negative entry leaves the list's selection as it is.
    if (choice.entry >= 0)
        list.setCurrentIndex(choice.entry);
    // Open returns zero on success; any other value is an error code that DescribeOpenFailure
    // turns into the details text.
    if (const std::uint32_t error = m_session.Open(choice.device); error != 0)
        m_modals.ShowMessage(m_owner, QString::fromStdString(OpenFailureMessage(choice.name)),
                             MessageIcon::Warning,
                             OpenFailureDetails(DescribeOpenFailure(choice, error)));
}

void PortCommands::Test() {
    // With no result there is nothing to report and no box appears.
    if (const auto sent = m_session.Test())
        ReportUpload(*sent);
}

void PortCommands::ReportUpload(const UploadOutcome &sent, const QString &after) {
    const QString tail = after.isEmpty() ? QString() : QStringLiteral(" ") + after;
    const QString device = QString::fromStdString(m_session.Device());
    // A vanished device is reported in place of untaken bytes; when neither holds, no box is
    // shown. With after set, the details end in "...click Open Port. Playback has stopped and Live
    // is off."
    if (sent.deviceGone)
        m_modals.ShowMessage(m_owner, QStringLiteral("The device %1 went away.").arg(device),
                             MessageIcon::Warning,
                             QStringLiteral("It was unplugged, or the program behind it stopped. "
                                            "The port is closed; connect the display, then click "
                                            "Open Port.%1")
                                 .arg(tail));
    else if (sent.untaken > 0)
        m_modals.ShowMessage(
            m_owner,
            QStringLiteral("The display did not take %1 of the %2 bytes.")
                .arg(sent.untaken)
                .arg(kUploadBytes),
            MessageIcon::Warning,
            QStringLiteral("Device: %1\nThe display is busy or has stopped reading. Every byte "
                           "was sent; click TEST to send the pattern again.%2")
                .arg(device, tail));
}
