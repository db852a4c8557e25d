#pragma once

#include "core/sequence.h"

#include <QObject>
#include <cstddef>

class DisplaySession;
class Document;
class FramesWindow;
class QWidget;

// The frame commands of a window over document and session: the Frames window, the frame
// operations, the current frame's duration, Loop, Play/Stop and Live. Each change of the sequence
// is one undo step. The Frames window, once open, follows the document and the session.
class FrameCommands : public QObject {
    Q_OBJECT

public:
    FrameCommands(Document &document, DisplaySession &session, QWidget *owner);

    // Opens the Frames window below the owner, or brings it to the front.
    void OpenFrames();
    FramesWindow *Frames() const { return m_framesWindow; }

    void Operation(FrameOperation operation);
    void GoTo(std::size_t index);
    void Duration(int ms);
    void Loop(bool loop);
    // Play, or Stop while playing.
    void Play();
    void Live(bool on);

private:
    Document &m_document;
    DisplaySession &m_session;
    QWidget *m_owner;
    FramesWindow *m_framesWindow = nullptr;
};
