// The frame commands of the main window: the Frames window, the frame operations, playback and
// Live.
#include "ui/matrix_dlg.h"

#include "link/display_protocol.h"
#include "link/serial_port.h"
#include "ui/frames_window.h"

#include <QAction>

void CMatrixDlg::OnFrames() {
    if (!m_framesWindow) {
        m_framesWindow = new FramesWindow(this);
        // The window's shortcuts work in the Frames window too.
        m_framesWindow->addActions(actions());
        connect(m_framesWindow, &FramesWindow::operationChosen, this,
                &CMatrixDlg::OnFrameOperation);
        connect(m_framesWindow, &FramesWindow::frameChosen, this,
                [this](int index) { OnGoToFrame(std::size_t(index)); });
        connect(m_framesWindow, &FramesWindow::durationChosen, this, &CMatrixDlg::OnDuration);
        connect(m_framesWindow, &FramesWindow::loopChosen, this, &CMatrixDlg::OnLoop);
        connect(m_framesWindow, &FramesWindow::playChosen, this, &CMatrixDlg::OnPlay);
        connect(m_framesWindow, &FramesWindow::liveChosen, this, &CMatrixDlg::OnLive);
        // Below the main window, so that it hides none of the field.
        m_framesWindow->move(frameGeometry().bottomLeft() + QPoint(0, 1));
    }
    m_framesWindow->show();
    m_framesWindow->raise();
    m_framesWindow->activateWindow();
    ShowFrames();
}

void CMatrixDlg::OnFrameOperation(FrameOperation operation) {
    Change([operation](Sequence &sequence) { sequence.Apply(operation); });
}

void CMatrixDlg::OnGoToFrame(std::size_t index) {
    Change([index](Sequence &sequence) { sequence.GoTo(index); });
}

void CMatrixDlg::OnDuration(int ms) {
    Change([ms](Sequence &sequence) { sequence.SetCurrentDuration(ms); });
}

void CMatrixDlg::OnLoop(bool loop) {
    Change([loop](Sequence &sequence) { sequence.SetLoop(loop); });
}

void CMatrixDlg::OnPlay() {
    if (IsPlaying()) {
        StopPlayback();
        return;
    }
    // Without Loop, playback from the last frame would show that one and end.
    if (const Sequence &sequence = m_editor.Synced();
        !sequence.Loop() && sequence.Current() + 1 == sequence.Count())
        m_editor.Show(0);
    m_playback.emplace(m_editor.Synced(), m_now);
    m_playStep = 0;
    if (StateOf(m_port.handle) == PortState::Open)
        SendField();
}

void CMatrixDlg::OnLive(bool on) {
    m_liveOn = on;
    // The display may show anything by now: the next tick sends the field.
    m_sent.reset();
}

void CMatrixDlg::Stream() {
    const bool open = StateOf(m_port.handle) == PortState::Open;
    if (!open)
        m_sent.reset();
    if (m_playback) {
        const bool ended = m_playback->Ended();
        const std::uint64_t step = m_playback->StepNow();
        if (step != m_playStep) {
            m_playStep = step;
            m_editor.Show(m_playback->FrameNow());
            if (open)
                SendField();
        }
        if (ended)
            StopPlayback();
    }
    if (m_liveOn && open && m_sent != m_frame.EncodeAll())
        SendField();
}

void CMatrixDlg::SendField() {
    const UploadOutcome sent = UploadFrame(m_port, m_frame);
    m_sent = m_frame.EncodeAll();
    if (sent == UploadOutcome{})
        return;
    // Stopped before the box opens, so that the ticks in its loop send nothing more.
    StopPlayback();
    m_liveOn = false;
    ReportUpload(sent, QStringLiteral("Playback has stopped and Live is off."));
}

void CMatrixDlg::ShowFrames() {
    const Sequence &sequence = m_editor.Synced();
    const bool open = StateOf(m_port.handle) == PortState::Open;
    m_loopEntry->setChecked(sequence.Loop());
    m_liveEntry->setChecked(m_liveOn);
    m_liveEntry->setText(LiveLabel(open));
    if (m_framesWindow && m_framesWindow->isVisible())
        m_framesWindow->Show(sequence, m_editor.Revision(), IsPlaying(), m_liveOn, open);
}
