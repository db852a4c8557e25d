#pragma once

#include "app/document.h"
#include "app/service_attachment.h"
#include "core/playback_schedule.h"
#include "link/display_protocol.h"
#include "link/serial_port.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// One display as the program holds it: its port connection (Open Port, TEST), playback of the
// document's sequence and Live. Open Port on the display service's socket attaches to the service
// instead of a port (ServiceAttachment): every frame then goes to the service as the window's own
// message, and the session counts as open while attached. Playback runs on a precise timer of its
// own, so each frame reaches the display at its time whatever its duration, and moves the
// document's current frame with it; Live sends the document's live frame when it changes. An upload
// of playback or Live that does not go through stops playback and turns Live off before it is
// reported. It reports through signals and shows nothing.
class DisplaySession : public QObject {
    Q_OBJECT

public:
    // The time at least between two Live uploads, so that a stroke's many changes cannot queue
    // more frames than the display can show: its shortest frame.
    static constexpr int kLiveGapMs = kMinDurationMs;

    DisplaySession(SerialPort &port, Document &document, QObject *parent = nullptr);

    // Text of the detection status while attached to the service, and when that failed.
    static constexpr const char *kServiceAttached = "Service attached : ";
    static constexpr const char *kServiceNotFound = "service not found";

    // Open Port: withdraws from the service it was attached to, then, for device naming a socket
    // (IsSocketFile), closes the port and attaches to the service there with the detection status
    // kServiceAttached and the socket, or kServiceNotFound; otherwise connects device
    // (ConnectDevice). Forgets what was sent. Returns the error number, 0 when the port is open or
    // the service attached.
    std::uint32_t Open(const std::string &device);
    bool IsOpen() const {
        return StateOf(m_port.handle) == PortState::Open || m_service.IsAttached();
    }
    bool IsAttached() const { return m_service.IsAttached(); }
    // Lets go of the display: withdraws the window's message from the service, or closes the
    // port (Disconnect). Playback and Live go on, sending nothing, as with a port that closed.
    void Close();
    // The device of the last Open Port.
    const std::string &Device() const { return m_device; }
    const SerialPort &Port() const { return m_port; }

    // TEST: sends the live frame. Nothing when no port was open; otherwise what the upload (or
    // the post to the service) did. A device or service found gone is disconnected first.
    std::optional<UploadOutcome> Test();

    // Play: from the current frame, or without Loop from the first when the current one is the
    // last. Each frame is made current when it is due and sent while a port is open; after a stall
    // longer than a frame (the program held up), playback goes on with the frame due now rather
    // than sending the ones it missed, so the display keeps to the schedule. Stop, an edit
    // (aboutToEdit) or the end without loop leaves the frame it reached current.
    void Play();
    void Stop();
    bool IsPlaying() const { return m_playback.has_value(); }
    // Live: while on and a port is open, the live frame is sent whenever it differs from what was
    // sent last, soon after it changed (kLiveGapMs apart at most). Off at start.
    void SetLive(bool on);
    bool IsLive() const { return m_liveOn; }
    // The codes of the last frame playback or Live sent, while the port stays open.
    const std::optional<ColumnSequence> &LastSent() const { return m_sent; }

    // The clock playback reads: the steady clock unless a test sets its own. The timers wait in
    // real time for what it says.
    void SetClock(PlaybackSchedule::Now now) { m_now = std::move(now); }
    // Does at once what is due by the clock and not yet done: the frame playback has reached and
    // a Live change still waiting; says portChanged when the port's state is not the one last
    // told (the first call always tells it), and after a port closed forgets what was sent.
    void CatchUp();

signals:
    void playingChanged(bool playing);
    void liveChanged(bool on);
    // The port opened or closed: by Open Port, by a device found gone, or as CatchUp found it.
    void portChanged(bool open);
    // An upload of playback or Live did not go through (sent tells how); playback has stopped and
    // Live is off.
    void streamFailed(const UploadOutcome &sent);

private:
    // The step of playback due by the clock: the frame made current and sent.
    void Advance();
    // Waits on the timer for the start of the step after the one shown.
    void AwaitNextStep();
    void QueueLive();
    void SendLive();
    // Sends frame to the service when attached, otherwise to the port.
    UploadOutcome Send(const DotMatrixFrame &frame);
    // Sends frame for playback or Live; on failure stops both and says so. Returns whether it
    // went through.
    bool Stream(const DotMatrixFrame &frame);
    void SetLiveState(bool on);
    void Disconnected();
    // Says portChanged unless the port's state is the one last told.
    void TellPortState();

    SerialPort &m_port;
    Document &m_document;
    std::string m_device;
    PlaybackSchedule::Now m_now = &PlaybackSchedule::Clock::now;
    std::optional<PlaybackSchedule> m_playback;
    std::uint64_t m_step = 0;
    QTimer m_stepTimer;
    bool m_liveOn = false;
    bool m_livePending = false;
    // Runs once after a change, then keeps the gap after each Live upload.
    QTimer m_liveTimer;
    std::optional<ColumnSequence> m_sent;
    std::optional<bool> m_toldOpen;
    ServiceAttachment m_service;
};
