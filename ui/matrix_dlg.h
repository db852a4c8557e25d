#pragma once

#include "ui/led_field.h"

#include <QDialog>
#include <QIcon>
#include <QImage>

class DotMatrixFrame;
struct SerialPort;
class Modals;
class QCheckBox;
class QComboBox;
class QPushButton;

// The main window: the LED field, the file buttons, the port controls and the Grid switch. The
// lamp and the LEDs are drawn only by the 100 ms tick, into the window's own surface; painting
// only shows that surface.
class CMatrixDlg : public QDialog {
    Q_OBJECT

public:
    CMatrixDlg(DotMatrixFrame &frame, SerialPort &port, Modals &modals);

    // The refresh tick: lamp, TEST enabling, the layout pass on the first tick, the refresh pass.
    void OnTimer();
    // Toggles the dot under the client point; the modifier keys are not examined.
    void OnLButtonDown(Qt::KeyboardModifiers flags, int x, int y);
    void OnLoad();
    void OnSave();
    void OnTest();
    void OnOpenPort();
    void OnClear();
    void OnClose();

    // The client surface the tick draws into, as it stands.
    const QImage &Surface() const { return m_surface; }

protected:
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape arrives here. SAVE carries the cancel command, so Escape saves and never closes.
    void reject() override;

private:
    void CreateControls();
    void OnInitDialog();
    QRect DrawLamp(QPainter &dc);

    DotMatrixFrame &m_frame;
    SerialPort &m_port;
    Modals &m_modals;

    QIcon m_hIcon;
    QImage m_surface;
    LedField m_field;
    bool m_layoutPending = true;
    int m_lampShown = 0;

    QPushButton *m_test = nullptr;
    QComboBox *m_portList = nullptr;
    QCheckBox *m_grid = nullptr;
};
