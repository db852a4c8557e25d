#pragma once

#include "link/port_names.h"

#include <QComboBox>

// The port list: a combo box whose entries say, each time the list opens, which device they open
// and whether it is present now. Its tooltip names the device (and the ORVANE_COMn variable that
// chooses it); an entry whose device is present is bold. Nothing is looked up until the list
// opens, so an idle window reads nothing. After the entries may come one for the display
// service, named kServiceEntry, which opens the service's socket.
class PortList : public QComboBox {
    Q_OBJECT

public:
    static inline const QString kServiceEntry = QStringLiteral("orvaned");

    explicit PortList(QWidget *parent);

    // Adds the entry of the service listening at socket after the others.
    void AddService(const QString &socket);
    // What Open Port opens for the text in the field: ChoosePort's choice, or for the service's
    // entry (its name in any case) that entry and its socket.
    PortChoice Choice() const;

    // Brings the entries' tooltips and marks up to date with the devices present now.
    void MarkPresent();
    void showPopup() override;

signals:
    // Enter in the list's field: open the port it names.
    void openChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
