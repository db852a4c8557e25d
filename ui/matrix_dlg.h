#pragma once

#include "core/file_write.h"
#include "core/undo_history.h"
#include "ui/led_field.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <functional>
#include <optional>

class DotMatrixFrame;
struct SerialPort;
class Modals;
class QCheckBox;
class QComboBox;
class QPushButton;
class QMenu;
class QAction;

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
    // EXIT and Enter on EXIT. Unsaved work is asked about first (see MayEnd).
    void accept() override;
    // A command of the window's menu: the About entry (0x10, low four bits ignored) opens the
    // About box.
    void OnSysCommand(unsigned command);
    void OnHelp();

    // The editing commands of the window's menu. Each change to the frame is one undo step.
    void OnUndo();
    void OnRedo();
    void OnText();
    void OnCopy();
    void OnPaste();
    void OnExportPng();
    void OnExportC();

    // The window's menu, opened by a right click outside the controls, the Menu key and
    // Shift+F10. Its last entries are a separator and the About entry.
    QMenu *WindowMenu() const { return m_menu; }

    // The client surface the tick draws into, as it stands, at the window's device pixel ratio.
    const QImage &Surface() const { return m_surface; }

    // Whether the field differs from what the last successful SAVE or LOAD (or the start) left:
    // the codes are compared, so undoing back to the saved pattern is clean again.
    bool IsDirty() const;

protected:
    // Shows the detection status of the last Open Port as the lamp's tooltip.
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A press toggles the dot under the pointer and starts a stroke; moving with the button held
    // gives every dot crossed the pressed dot's new value, so a stroke draws or erases.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The close box and Alt+F4: the window ends as for EXIT, or stays when the user keeps it.
    void closeEvent(QCloseEvent *event) override;
    // Enter in the port list's field runs Open Port; elsewhere it clicks the focused or default
    // button.
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Escape arrives here. SAVE carries the cancel command, so Escape saves and never closes.
    void reject() override;

private:
    void CreateControls();
    void OnInitDialog();
    void CreateMenu();
    // Adds an entry with its shortcut above the menu's separator; the shortcut works while the
    // menu is closed.
    void AddCommand(const QString &text, const QList<QKeySequence> &keys,
                    const std::function<void()> &command);
    // Applies change to the frame as one undo step.
    void Edit(const std::function<void(DotMatrixFrame &)> &change);
    // Records the field as saved: it is clean until it changes again.
    void MarkSaved();
    // SAVE. True when the pattern reached the chosen file; false when the user cancelled or the
    // write failed (the failure was reported).
    bool Save();
    // True when the window may end: the field is clean, or the user chose Discard, or Save and the
    // save succeeded.
    bool MayEnd();
    // Shows the failure box of a file read or write, with the path and the system's reason, if
    // it failed.
    void ReportFile(const QString &path, const FileOutcome &outcome);
    // After a read or write found the device gone: closes the port and says so.
    void ReportDeviceGone();
    void ExportFile(const QString &nameFilter, const QString &suffix, const QByteArray &bytes);
    void OpenMenu(const QPoint &globalPosition);
    void NewSurface();
    QRect DrawLamp();

    DotMatrixFrame &m_frame;
    SerialPort &m_port;
    Modals &m_modals;

    QIcon m_hIcon;
    QImage m_surface;
    LedField m_field;
    UndoHistory m_history;
    ColumnSequence m_savedCodes{};
    // The device of the last Open Port, for the box that says it went away.
    QString m_portDevice;
    bool m_layoutPending = true;
    int m_lampShown = 0;
    // The value a stroke paints, while the left button is held after a press on a dot.
    std::optional<int> m_strokeValue;
    QPoint m_strokeLast;

    QMenu *m_menu = nullptr;
    QAction *m_menuSeparator = nullptr;
    QPushButton *m_test = nullptr;
    QComboBox *m_portList = nullptr;
    QCheckBox *m_grid = nullptr;
};
