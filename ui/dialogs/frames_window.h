#pragma once

#include "core/sequence.h"

#include <QImage>
#include <QWidget>
#include <optional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

// The label of Live, in the window's menu and the Frames window, with & before its mnemonic. It
// says when no port is open, as Live then sends nothing.
QString LiveLabel(bool portOpen);

// A small picture of a frame: each dot a 3 px square, lit red or unlit grey, the cells 3 px apart.
QImage FramePicture(const DotMatrixFrame &frame);

// Makes list hold an item for each frame of sequence: its picture and its number and duration.
// Only the items of frames that differ from shown (the sequence the list showed, or none) are
// drawn again, so an edit of one frame in a long sequence costs one picture.
void ShowFrameItems(QListWidget &list, const Sequence &sequence, const Sequence *shown);

// The non-modal Frames window: every frame of the sequence as a small picture with its number and
// duration, the current one selected, and the controls for the frame operations, the current
// frame's duration, Loop, Play/Stop and Live. It only shows what it is given and says what the
// user chose; its owner applies it.
class FramesWindow : public QWidget {
    Q_OBJECT

public:
    explicit FramesWindow(QWidget *owner);

    // Shows the sequence. A frame's picture and label are drawn again only when that frame or its
    // duration changed, and the other controls are set only when the sequence changed, so that a
    // duration being typed and the list's scrolling survive.
    void ShowSequence(const Sequence &sequence);
    // Play/Stop's label: Stop while playing.
    void ShowPlaying(bool playing);
    // Whether Live is on, and whether a port is open for it (see LiveLabel).
    void ShowLive(bool live, bool portOpen);

protected:
    // Within the screen's available area, shrunk where the screen is smaller than the window.
    void showEvent(QShowEvent *event) override;

signals:
    void operationChosen(FrameOperation operation);
    void frameChosen(int index);
    void durationChosen(int ms);
    void loopChosen(bool loop);
    void playChosen();
    void liveChosen(bool on);

private:
    QPushButton *AddButton(const char *name, const QString &text, FrameOperation operation);

    QListWidget *m_list = nullptr;
    QSpinBox *m_duration = nullptr;
    QCheckBox *m_loop = nullptr;
    QPushButton *m_play = nullptr;
    QCheckBox *m_live = nullptr;
    // What the window shows, to change it only after a change.
    std::optional<Sequence> m_shown;
};
