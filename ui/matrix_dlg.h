#pragma once

#include "core/file_write.h"
#include "core/playback_schedule.h"
#include "core/sequence_editor.h"
#include "ui/led_field.h"
#include "ui/window_commands.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DotMatrixFrame;
struct SerialPort;
class Modals;
class QCheckBox;
class PortList;
class QPushButton;
class QMenu;
class QAction;
class FramesWindow;
struct UploadOutcome;

// The main window: the LED field, the file buttons, the port controls and the Grid switch. The
// lamp and the LEDs are drawn only by the 100 ms tick, into the window's own surface; painting
// only shows that surface. The field shows and edits the current frame of a sequence; the Frames
// window shows the whole sequence.
class CMatrixDlg : public QDialog {
    Q_OBJECT

public:
    CMatrixDlg(DotMatrixFrame &frame, SerialPort &port, Modals &modals);

    // The refresh tick: playback and Live, lamp, TEST enabling, the layout pass on the first tick,
    // the refresh pass, the Frames window.
    void OnTimer();
    // Toggles the dot under the client point; the modifier keys are not examined.
    void OnLButtonDown(Qt::KeyboardModifiers flags, int x, int y);
    void OnLoad();
    // LOAD once its dialog has chosen path, and a file from the command line or a drop: after
    // the question about unsaved work (see MayEnd), the file's content replaces the sequence; a
    // pattern file's line is decoded over the current frame, which becomes the only one.
    void LoadFile(const QString &path);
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
    // Opens the non-modal help window, or brings it to the front.
    void OnHelp();
    // The window's commands, in menu order: the menu, the shortcuts and the help are built from
    // them.
    static const std::vector<WindowCommand> &Commands();

    // The editing commands of the window's menu. Each change to the frame or the sequence is one
    // undo step, and each stops playback first.
    void OnUndo();
    void OnRedo();
    void OnText();
    // The content-in commands: a message as frames that scroll it or show it page by page, and a
    // picture or an animated GIF as dots. Each is one undo step; the first new frame is current.
    void OnScrollingText();
    void OnImportImage();
    void OnCopy();
    void OnPaste();
    // The exports ask their question (the picture's scale, the array's name) and then the file;
    // a cancel at either writes nothing. PNG is the field; GIF and C are the whole sequence.
    void OnExportPng();
    void OnExportGif();
    void OnExportC();

    // The frame commands, from the window's menu and the Frames window. Each is one undo step.
    void OnFrames();
    void OnFrameOperation(FrameOperation operation);
    void OnGoToFrame(std::size_t index);
    void OnDuration(int ms);
    void OnLoop(bool loop);
    // Play, or Stop while playing. Play starts at the current frame, or without Loop at the first
    // when the current one is the last; while a port is open each frame is sent to the display when
    // it is due. Stop, or the end without loop, leaves the frame it reached current.
    void OnPlay();
    // While Live is on and a port is open, the tick sends the field to the display whenever it
    // differs from what was sent last: at most one upload a tick. Off at start.
    void OnLive(bool on);
    bool IsPlaying() const { return m_playback.has_value(); }
    bool IsLive() const { return m_liveOn; }
    // The clock playback reads: the steady clock unless a test sets its own.
    void SetClock(PlaybackSchedule::Now now) { m_now = std::move(now); }
    // The sequence being edited, the field as its current frame.
    const Sequence &CurrentSequence() { return m_editor.Synced(); }
    // The Frames window, once OnFrames has opened it.
    FramesWindow *Frames() const { return m_framesWindow; }
    // The help window, once OnHelp has opened it.
    QWidget *Help() const { return m_helpWindow; }

    // The window's menu, opened by a right click outside the controls, the Menu key and
    // Shift+F10. Its last entries are a separator and the About entry.
    QMenu *WindowMenu() const { return m_menu; }

    // The client surface the tick draws into, as it stands, at the window's device pixel ratio.
    const QImage &Surface() const { return m_surface; }

    // Whether SAVE would write other than what the file of the last successful SAVE or LOAD holds
    // (the dark frame at the start): frames, durations and, with more than one frame, Loop. The
    // texts are compared, so undoing back to the saved state is clean again.
    bool IsDirty();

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
    // Builds the window's menu and shortcuts from Commands().
    void CreateMenu();
    // Applies change to the field, or to the sequence, as one undo step, after stopping playback.
    void Edit(const std::function<void(DotMatrixFrame &)> &change);
    void Change(const std::function<void(Sequence &)> &change);
    // Records the sequence as saved: it is clean until it changes again.
    void MarkSaved();
    // The folder of the file last loaded or saved, ending in a slash; empty before the first.
    QString LastFolder() const;
    // SAVE. True when the pattern reached the chosen file; false when the user cancelled or the
    // write failed (the failure was reported).
    bool Save();
    // True when the work may be given up, to end the window or to load a file: the sequence is
    // clean, or the user chose Discard, or Save and the save succeeded.
    bool MayEnd();
    // Shows the failure box of a file read or write, with the path and the system's reason, if
    // it failed.
    void ReportFile(const QString &path, const FileOutcome &outcome);
    // After a read or write found the device gone: closes the port and says so, tail (which
    // starts with a blank) ending the details.
    void ReportDeviceGone(const QString &tail = {});
    // Says what went wrong with an upload that did not go through; after is a sentence to add.
    void ReportUpload(const UploadOutcome &sent, const QString &after = {});
    void StopPlayback() { m_playback.reset(); }
    // The tick's part in playback and Live: shows the frame due, sends what must reach the
    // display.
    void Stream();
    // Sends the field to the display for playback or Live. An upload that does not go through
    // stops playback, turns Live off and says so.
    void SendField();
    // Brings the Frames window and the menu's Loop and Live entries up to date; the Live entries
    // say when no port is open, as Live then sends nothing.
    void ShowFrames();
    // Lists the characters the font lacks in a box, before they are drawn as '?'.
    void ReportMissingCharacters(const std::vector<std::string> &characters);
    // Puts frames into the sequence as one undo step: before frame at, or in place of every frame
    // when at is empty. A sequence that would grow past its limit is left as it is, with a box.
    void PutFrames(const Sequence &frames, std::optional<std::size_t> at);
    void ExportFile(const QString &nameFilter, const QString &suffix, const QByteArray &bytes);
    void OpenMenu(const QPoint &globalPosition);
    void NewSurface();
    // Enables TEST exactly while a port is open and draws the lamp to match. Returns what it drew.
    QRect ShowPortState();
    QRect DrawLamp();

    DotMatrixFrame &m_frame;
    SerialPort &m_port;
    Modals &m_modals;

    QIcon m_hIcon;
    QImage m_surface;
    LedField m_field;
    SequenceEditor m_editor{m_frame};
    // What the file of the last successful SAVE or LOAD holds, as SAVE would write it.
    std::string m_savedText;
    std::optional<PlaybackSchedule> m_playback;
    std::uint64_t m_playStep = 0;
    PlaybackSchedule::Now m_now = &PlaybackSchedule::Clock::now;
    bool m_liveOn = false;
    // The codes of the last frame playback or Live sent, while the port stays open.
    std::optional<ColumnSequence> m_sent;
    FramesWindow *m_framesWindow = nullptr;
    QWidget *m_helpWindow = nullptr;
    // The file last loaded or saved, with its full path: the file dialogs start there.
    QString m_lastFile;
    // The device of the last Open Port, for the box that says it went away.
    QString m_portDevice;
    bool m_layoutPending = true;
    int m_lampShown = 0;
    // The value a stroke paints, while the left button is held after a press on a dot.
    std::optional<int> m_strokeValue;
    QPoint m_strokeLast;

    QMenu *m_menu = nullptr;
    QAction *m_loopEntry = nullptr;
    QAction *m_liveEntry = nullptr;
    QPushButton *m_test = nullptr;
    PortList *m_portList = nullptr;
    QCheckBox *m_grid = nullptr;
};
