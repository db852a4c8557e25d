#include "ui/widgets/port_list.h"

#include "link/port_names.h"

#include <QKeyEvent>
#include <algorithm>

PortList::PortList(QWidget *parent) : QComboBox(parent) {}

void PortList::MarkPresent() {
    const std::vector<SerialDevice> present = ListSerialDevices();
    QFont bold = font();
    bold.setBold(true);
    for (int i = 0; i < count(); ++i) {
        const QString name = itemText(i);
        if (name.isEmpty())
            continue;
        const std::string device = DeviceForPortName(name.toStdString());
        const bool found = std::any_of(present.begin(), present.end(),
                                       [&](const SerialDevice &d) { return d.device == device; });
        // The entries are COMn, so the variable that moves an entry is named after it.
        const QString variable = QStringLiteral("ORVANE_") + name;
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
    MarkPresent();
    QComboBox::showPopup();
}
