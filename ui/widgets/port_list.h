#pragma once

#include <QComboBox>

// The port list: a combo box whose entries say, each time the list opens, which device they open
// and whether it is present now. Its tooltip names the device (and the ORVANE_COMn variable that
// chooses it); an entry whose device is present is bold. Nothing is looked up until the list
// opens, so an idle window reads nothing.
class PortList : public QComboBox {
    Q_OBJECT

public:
    explicit PortList(QWidget *parent);

    // Brings the entries' tooltips and marks up to date with the devices present now.
    void MarkPresent();
    void showPopup() override;

signals:
    // Enter in the list's field: open the port it names.
    void openChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
