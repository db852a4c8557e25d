#include "app/display_session.h"

#include <algorithm>
#include <chrono>
#include <thread>

DisplaySession::DisplaySession(SerialPort &port, Document &document, QObject *parent)
    : QObject(parent), m_port(port), m_document(document) {
    m_stepTimer.setSingleShot(true);
    m_stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_stepTimer, &QTimer::timeout, this, &DisplaySession::Advance);
    m_liveTimer.setSingleShot(true);
    m_liveTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_liveTimer, &QTimer::timeout, this, [this] {
        if (!m_livePending)
            return;
        SendLive();
        m_liveTimer.start(kLiveGapMs);
    });
    connect(&m_document, &Document::aboutToEdit, this, &DisplaySession::Stop);
    connect(&m_document, &Document::changed, this, [this] {
        if (m_liveOn)
            QueueLive();
    });
}

std::uint32_t DisplaySession::Open(const std::string &device) {
    m_device = device;
    m_sent.reset();
    m_service.Release();
    std::uint32_t error = 0;
    if (IsSocketFile(device)) {
        Disconnect(m_port);
        error = m_service.Attach(device);
        m_port.detectionStatus = error == 0 ? kServiceAttached + device : kServiceNotFound;
    } else {
        error = ConnectDevice(m_port, device);
    }
    TellPortState();
    if (m_liveOn)
        QueueLive();
    return error;
}

void DisplaySession::Close() {
    m_service.Release();
    Disconnect(m_port);
    m_sent.reset();
    TellPortState();
}

std::optional<UploadOutcome> DisplaySession::Test() {
    const bool open = IsOpen();
    const UploadOutcome sent = Send(m_document.Live());
    // With no open port every write fails, and that is no news.
    if (!open)
        return std::nullopt;
    if (sent.deviceGone)
        Disconnected();
    return sent;
}

void DisplaySession::Play() {
    if (const Sequence &sequence = m_document.Frames();
        !sequence.Loop() && sequence.Current() + 1 == sequence.Count())
        m_document.Show(0);
    m_playback.emplace(m_document.Frames(), m_now);
    m_step = 0;
    emit playingChanged(true);
    if (IsOpen() && !Stream(m_document.Live()))
        return;
    AwaitNextStep();
}

void DisplaySession::Stop() {
    m_stepTimer.stop();
    if (!m_playback)
        return;
    m_playback.reset();
    emit playingChanged(false);
}

void DisplaySession::SetLive(bool on) {
    SetLiveState(on);
    // The display may show anything by now: the field goes out again.
    m_sent.reset();
    if (on)
        QueueLive();
}

void DisplaySession::CatchUp() {
    TellPortState();
    if (!IsOpen())
        m_sent.reset();
    Advance();
    // A port opened since, or a change still in its gap, goes out now.
    if (m_liveOn && (m_livePending || !m_sent))
        SendLive();
}

void DisplaySession::Advance() {
    if (!m_playback)
        return;
    // The timer fires up to a millisecond early (see AwaitNextStep); the rest is slept here.
    if (const auto early = m_playback->StartOf(m_step + 1) - m_now();
        early > early.zero() && early <= std::chrono::milliseconds(1))
        std::this_thread::sleep_for(early);
    const bool ended = m_playback->Ended();
    if (const std::uint64_t step = m_playback->StepNow(); step != m_step) {
        m_step = step;
        m_document.Show(m_playback->FrameNow());
        if (IsOpen() && !Stream(m_document.Live()))
            return;
    }
    if (ended)
        Stop();
    else
        AwaitNextStep();
}

void DisplaySession::AwaitNextStep() {
    using std::chrono::milliseconds;
    const auto wait = m_playback->StartOf(m_step + 1) - m_now();
    // Qt's timers count whole milliseconds and often fire one late, so this one is set short by
    // up to a millisecond and Advance sleeps what remains.
    m_stepTimer.start(std::max(milliseconds(0), std::chrono::floor<milliseconds>(wait)));
}

void DisplaySession::QueueLive() {
    m_livePending = true;
    if (!m_liveTimer.isActive())
        m_liveTimer.start(0);
}

void DisplaySession::SendLive() {
    m_livePending = false;
    if (m_liveOn && IsOpen() && m_sent != m_document.Live().EncodeAll())
        Stream(m_document.Live());
}

UploadOutcome DisplaySession::Send(const DotMatrixFrame &frame) {
    return m_service.IsAttached() ? m_service.Post(frame) : UploadFrame(m_port, frame);
}

bool DisplaySession::Stream(const DotMatrixFrame &frame) {
    const UploadOutcome sent = Send(frame);
    m_sent = frame.EncodeAll();
    if (sent == UploadOutcome{})
        return true;
    // Stopped before anyone hears of it, so that the report's own event loop sends nothing more.
    Stop();
    SetLiveState(false);
    if (sent.deviceGone)
        Disconnected();
    emit streamFailed(sent);
    return false;
}

void DisplaySession::SetLiveState(bool on) {
    m_livePending = m_livePending && on;
    if (m_liveOn == on)
        return;
    m_liveOn = on;
    emit liveChanged(on);
}

void DisplaySession::Disconnected() {
    m_service.Drop();
    Disconnect(m_port);
    m_sent.reset();
    TellPortState();
}

void DisplaySession::TellPortState() {
    if (const bool open = IsOpen(); m_toldOpen != open) {
        m_toldOpen = open;
        emit portChanged(open);
    }
}
