#pragma once

#include "core/frame.h"
#include "core/message_schedule.h"
#include "link/serial_port.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Shows on the display what a message schedule says, each change at its time. It sleeps until
// the schedule's next change and wakes for nothing else: a still frame costs no wake-up at all.
// A frame is sent only when its dots differ from the last frame sent, so a clock that writes the
// same minute sixty times sends it once.
//
// The player uploads frames itself (link's UploadFrame) rather than through DisplaySession: the
// schedule already decides every frame and its time, which DisplaySession's own playback of one
// document sequence would duplicate.
//
// When an upload finds the device gone, the port is closed and opened again after 250 ms, then
// after twice as long each time up to 2 s, until it opens; then what shows is sent at once.
class SchedulePlayer : public QObject {
public:
    using Log = std::function<void(const std::string &)>;

    // port must be open (ConnectDevice) on device.
    SchedulePlayer(SerialPort &port, std::string device, MessageSchedule &schedule, Log log,
                   QObject *parent = nullptr);

    // Sends what shows now when it was not sent, then sleeps until the next change. Called after
    // every change to the schedule.
    void Update();

    bool IsOpen() const { return StateOf(m_port.handle) == PortState::Open; }
    const std::string &Device() const { return m_device; }
    // Told the id of what shows (empty for the idle content) each time an Update finds it
    // changed, after the frame is sent.
    void OnShowing(std::function<void(const std::string &)> showing) {
        m_onShowing = std::move(showing);
    }
    // The frames sent since the start.
    std::uint64_t Uploads() const { return m_uploads; }

private:
    void Gone(const std::string &why);
    void Reconnect();

    SerialPort &m_port;
    std::string m_device;
    MessageSchedule &m_schedule;
    Log m_log;
    QTimer m_timer;
    QTimer m_retry;
    std::chrono::milliseconds m_backoff{250};
    std::optional<DotMatrixFrame> m_sent;
    std::uint64_t m_uploads = 0;
    std::function<void(const std::string &)> m_onShowing;
    std::string m_showing;
};
