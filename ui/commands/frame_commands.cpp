/*
 * Connects the document and display session to a Frames window made on first open, and turns the
 * window's choices into document changes or session calls. Before OpenFrames runs there is no
 * window and the handlers do nothing. After it, document changes refresh the window while it is
 * visible, and playing, live and port changes update its indicators. Sequence edits go through
 * Document::Change; Play and Live go straight to the session.
 */
#include "ui/commands/frame_commands.h"

#include "app/display_session.h"
#include "app/document.h"
#include "ui/dialogs/frames_window.h"

#include <QWidget>

FrameCommands::FrameCommands(Document &document, DisplaySession &session, QWidget *owner)
    : m_document(document), m_session(session), m_owner(owner) {
    connect(&m_document, &Document::changed, this, [this] {
        // A hidden window is brought up to date when it opens.
        if (m_framesWindow && m_framesWindow->isVisible())
            m_framesWindow->ShowSequence(m_document.Frames());
    });
    connect(&m_session, &DisplaySession::playingChanged, this, [this](bool playing) {
        if (m_framesWindow)
            m_framesWindow->ShowPlaying(playing);
    });
    // Shared by liveChanged and portChanged, since both states feed the one ShowLive call.
    const auto showLive = [this] {
        if (m_framesWindow)
            m_framesWindow->ShowLive(m_session.IsLive(), m_session.IsOpen());
    };
    connect(&m_session, &DisplaySession::liveChanged, this, showLive);
    connect(&m_session, &DisplaySession::portChanged, this, showLive);
}

void FrameCommands::OpenFrames() {
    // Made once, with the owner as its parent, and reused on every later open.
    if (!m_framesWindow) {
        m_framesWindow = new FramesWindow(m_owner);
        // The window's shortcuts work in the Frames window too.
        m_framesWindow->addActions(m_owner->actions());
        // Each choice made in the window goes back through this object, so it becomes an undo step
        // or a session call.
        connect(m_framesWindow, &FramesWindow::operationChosen, this, &FrameCommands::Operation);
        connect(m_framesWindow, &FramesWindow::frameChosen, this,
                [this](int index) { GoTo(std::size_t(index)); });
        connect(m_framesWindow, &FramesWindow::durationChosen, this, &FrameCommands::Duration);
        connect(m_framesWindow, &FramesWindow::loopChosen, this, &FrameCommands::Loop);
        connect(m_framesWindow, &FramesWindow::playChosen, this, &FrameCommands::Play);
        connect(m_framesWindow, &FramesWindow::liveChosen, this, &FrameCommands::Live);
        // Below the main window, so that it hides none of the field.
        m_framesWindow->move(m_owner->frameGeometry().bottomLeft() + QPoint(0, 1));
    }
    m_framesWindow->show();
    m_framesWindow->raise();
    m_framesWindow->activateWindow();
    // Refreshed on every open, since document changes are skipped while the window is hidden.
    m_framesWindow->ShowSequence(m_document.Frames());
    m_framesWindow->ShowPlaying(m_session.IsPlaying());
    m_framesWindow->ShowLive(m_session.IsLive(), m_session.IsOpen());
}

void FrameCommands::Operation(FrameOperation operation) {
    // Each operation is one Change, and so one undo step.
    m_document.Change([operation](Sequence &sequence) { sequence.Apply(operation); });
}

void FrameCommands::GoTo(std::size_t index) {
    m_document.Change([index](Sequence &sequence) { sequence.GoTo(index); });
}

void FrameCommands::Duration(int ms) {
    m_document.Change([ms](Sequence &sequence) { sequence.SetCurrentDuration(ms); });
}

void FrameCommands::Loop(bool loop) {
    m_document.Change([loop](Sequence &sequence) { sequence.SetLoop(loop); });
}

// Toggles by the session's state, not by the window's button, so the two cannot disagree.
void FrameCommands::Play() {
    if (m_session.IsPlaying())
        m_session.Stop();
    else
        m_session.Play();
}

void FrameCommands::Live(bool on) { m_session.SetLive(on); }
