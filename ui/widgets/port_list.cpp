/*
 * A combo box of port names, plus an optional service entry whose socket path is kept in its item
 * data. Choice resolves the field's text, MarkPresent rewrites every entry's tooltip and bold mark
 * each time the popup opens, and Enter in the field is turned into openChosen.
 */
#include "ui/widgets/port_list.h"

#include "link/service_client.h"

#include <QKeyEvent>
#include <algorithm>

namespace {
// The item data that holds the service entry's socket.
constexpr int kSocketRole = Qt::UserRole;
} // namespace

PortList::PortList(QWidget *parent) : QComboBox(parent) {}

void PortList::AddService(const QString &socket) { addItem(kServiceEntry, socket); }

PortChoice PortList::Choice() const {
    const QString text = currentText();
    // Only entries with a socket, the service's, are matched here, by name in any case; every
    // other text goes to ChoosePort.
    for (int i = 0; i < count(); ++i)
        if (const QVariant socket = itemData(i, kSocketRole);
            socket.isValid() && text.compare(itemText(i), Qt::CaseInsensitive) == 0)
            return {i, itemText(i).toStdString(), socket.toString().toStdString()};
    return ChoosePort(text.toStdString());
}

void PortList::MarkPresent() {
    // The devices are listed once for the whole pass.
    const std::vector<SerialDevice> present = ListSerialDevices();
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < count(); ++i) {
        const QString name = itemText(i);
        if (name.isEmpty())
            continue;
        if (const QVariant socket = itemData(i, kSocketRole); socket.isValid()) {
            // The service counts as present when its socket file exists.
            const bool listening = IsSocketFile(socket.toString().toStdString());
            setItemData(i,
                        QStringLiteral("%1: the display service, %2")
                            .arg(socket.toString(), listening ? QStringLiteral("present now")
                                                              : QStringLiteral("not present now")),
                        Qt::ToolTipRole);
            // An empty QVariant takes the bold back, so the entry shows in the list's own font.
            setItemData(i, listening ? QVariant(bold) : QVariant(), Qt::FontRole);
            continue;
        }
        const std::string device = DeviceForPortName(name.toStdString());
        const bool found = std::any_of(present.begin(), present.end(),
                                       [&](const SerialDevice &d) { return d.device == device; });
        // The entries are COMn, so the variable that moves an entry is named after it.
        const QString variable = QStringLiteral("ORVANE_") + name;
        // For entry COM3 the variable is ORVANE_COM3; either text has its name put in for %1.
        const QString source = qEnvironmentVariableIsEmpty(variable.toLatin1().constData())
                                   ? QStringLiteral("Set %1 to open another device.")
                                   : QStringLiteral("Chosen by %1.");
        // Whether a network port is there only an Open Port can tell.
        const QString state = NamesNetworkPort(device) ? QStringLiteral("a network port")
                              : found                  ? QStringLiteral("present now")
                                                       : QStringLiteral("not present now");
        setItemData(i,
                    QStringLiteral("%1: %2\n%3")
                        .arg(QString::fromStdString(device), state, source.arg(variable)),
                    Qt::ToolTipRole);
        // Network ports are never found among the serial devices, so they never show bold.
        setItemData(i, found ? QVariant(bold) : QVariant(), Qt::FontRole);
    }
}

void PortList::keyPressEvent(QKeyEvent *event) {
    // Taken before the field's completion, which would spend the first Enter on ending the
    // selection of the entry's text.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit openChosen();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PortList::showPopup() {
    // Marked just before the list shows, so its entries say what is present at that moment.
    MarkPresent();
    QComboBox::showPopup();
}
