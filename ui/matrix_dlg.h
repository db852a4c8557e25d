#pragma once

#include "app/display_session.h"
#include "app/document.h"
#include "app/text_font.h"
#include "ui/commands/command_set.h"
#include "ui/commands/window_actions.h"
#include "ui/commands/window_commands.h"
#include "ui/widgets/field_surface.h"
#include "ui/widgets/led_field.h"

#include <QDialog>
#include <QIcon>

class QCheckBox;
class QPushButton;
class PortList;
class StudioWindow;

// The main window: the LED field, the file buttons, the port controls and the Grid switch, over
// its document (the sequence it edits) and its display session. The lamp and the LEDs are drawn
// only by the 100 ms tick, into the window's own surface; painting only shows that surface. The
// field shows and edits the current frame; the Frames window shows the whole sequence. What the
// buttons, the menu and the keys do is done by the command objects, and the handlers below pass
// it on.
class CMatrixDlg : public QDialog {
    Q_OBJECT

public:
    CMatrixDlg(DotMatrixFrame &frame, SerialPort &port, Modals &modals);

    // The refresh tick: what the session has due, TEST enabling, the lamp, the layout pass on the
    // first tick and the refresh pass.
    void OnTimer();
    // Toggles the dot under the client point, as one undo step; the modifier keys are not
    // examined.
    void OnLButtonDown(Qt::KeyboardModifiers flags, int x, int y);
    void OnLoad() { m_commands.file.Load(); }
    void LoadFile(const QString &path) { m_commands.file.LoadFile(path); }
    void OnSave() { m_commands.file.Save(); }
    void OnTest() { m_commands.port.Test(); }
    void OnOpenPort() { m_commands.port.OpenPort(*m_portList); }
    void OnClear() {
        m_document.Edit([](DotMatrixFrame &frame) { frame.Clear(); });
    }
    void OnClose() { QDialog::accept(); }
    // Lets go of the display once the window has ended: the port closes, or the window's message
    // is withdrawn from the service.
    void ReleaseDisplay() { m_session.Close(); }
    // EXIT and Enter on EXIT: unsaved work is asked about first.
    void accept() override;
    // A command of the window's menu: the About entry (0x10, low four bits ignored) opens the
    // About box.
    void OnSysCommand(unsigned command);
    // Opens the Studio beside the window, or brings it to the front.
    void OnStudio();
    StudioWindow *Studio() const { return m_studio; }
    // Opens the non-modal help window, or brings it to the front.
    void OnHelp() { m_actions->OpenHelp(); }
    // The window's commands, from which the menu, the shortcuts and the help are built.
    static const std::vector<WindowCommand> &Commands() { return WindowCommands(); }

    // The commands of the window's menu and the Frames window, done by the command objects (see
    // CommandSet), the document and the session.
    void OnUndo() { m_document.Undo(); }
    void OnRedo() { m_document.Redo(); }
    void OnText() { m_commands.edit.Text(); }
    void OnScrollingText() { m_commands.content.ScrollingText(); }
    void OnImportImage() { m_commands.content.ImportImage(); }
    void OnCopy() { m_commands.edit.Copy(); }
    void OnPaste() { m_commands.edit.Paste(); }
    void OnExportPng() { m_commands.exports.Png(); }
    void OnExportGif() { m_commands.exports.Gif(); }
    void OnExportCode() { m_commands.exports.Code(); }
    void OnFrames() { m_commands.frames.OpenFrames(); }
    void OnFrameOperation(FrameOperation operation) { m_commands.frames.Operation(operation); }
    void OnGoToFrame(std::size_t index) { m_commands.frames.GoTo(index); }
    void OnDuration(int ms) { m_commands.frames.Duration(ms); }
    void OnLoop(bool loop) { m_commands.frames.Loop(loop); }
    void OnPlay() { m_commands.frames.Play(); }
    void OnLive(bool on) { m_commands.frames.Live(on); }
    bool IsPlaying() const { return m_session.IsPlaying(); }
    bool IsLive() const { return m_session.IsLive(); }
    // The font the text tools draw with, which the window and the Studio share, and its
    // commands.
    TextFont &SharedFont() { return m_font; }
    FontCommands &Fonts() { return m_commands.fonts; }
    // The clock playback reads: the steady clock unless a test sets its own.
    void SetClock(PlaybackSchedule::Now now) { m_session.SetClock(std::move(now)); }
    // The sequence being edited, the field as its current frame.
    const Sequence &CurrentSequence() { return m_document.Frames(); }
    // Whether SAVE would write other than what the file last saved or loaded holds.
    bool IsDirty() { return m_document.IsDirty(); }
    // The Frames and help windows, once opened.
    FramesWindow *Frames() const { return m_commands.frames.Frames(); }
    QWidget *Help() const { return m_actions->Help(); }
    // The window's menu, opened by a right click outside the controls, the Menu key and
    // Shift+F10. Its last entries are a separator and the About entry.
    QMenu *WindowMenu() const { return m_actions->Menu(); }
    // The client surface the tick draws into, as it stands, at the window's device pixel ratio.
    const QImage &Surface() const { return m_surface.Image(); }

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
    // A single local file dropped on the window is loaded as LOAD would (LoadFile).
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The close box and Alt+F4: the window ends as for EXIT, or stays when the user keeps it.
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Escape arrives here. SAVE carries the cancel command, so Escape saves and never closes.
    void reject() override;

private:
    void CreateControls();
    void OnInitDialog();

    Modals &m_modals;
    QIcon m_hIcon;
    Document m_document;
    DisplaySession m_session;
    TextFont m_font;
    FieldSurface m_surface;
    FieldStroke m_stroke;
    CommandSet m_commands;
    WindowActions *m_actions = nullptr;
    QPushButton *m_test = nullptr;
    PortList *m_portList = nullptr;
    QCheckBox *m_grid = nullptr;
    StudioWindow *m_studio = nullptr;
};
