#pragma once

#include "core/sequence.h"

#include <QImage>
#include <QWidget>
#include <optional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

// A small picture of a frame: each dot a 3 px square, lit red or unlit grey, the cells 3 px apart.
QImage FramePicture(const DotMatrixFrame &frame);

// The non-modal Frames window: every frame of the sequence as a small picture with its number and
// duration, the current one selected, and the controls for the frame operations, the current
// frame's duration, Loop, Play/Stop and Live. It only shows what it is given and says what the
// user chose; its owner applies it.
class FramesWindow : public QWidget {
    Q_OBJECT

public:
    explicit FramesWindow(QWidget *owner);

    // Shows the sequence, whether it is playing and whether Live is on. A frame's picture and
    // label are drawn again only when that frame or its duration changed since the last call, and
    // the other controls are set only when the sequence changed.
    void Show(const Sequence &sequence, bool playing, bool live);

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
