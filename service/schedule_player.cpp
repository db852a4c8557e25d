/*
 * Plays a MessageSchedule on a serial display with two single-shot timers. One timer wakes Update
 * at the schedule's next change. The other runs Reconnect after an upload finds the device gone.
 * Gone and Reconnect share m_backoff and clear m_sent, so the first Update after the port reopens
 * sends the frame again.
 */
#include "service/schedule_player.h"

#include "link/display_protocol.h"

#include <algorithm>
#include <cstring>

namespace {

// Each loss starts the wait here, and each failed open doubles it up to kLongestRetry: 250, 500,
// 1000, 2000, 2000 ms.
constexpr std::chrono::milliseconds kFirstRetry{250};
constexpr std::chrono::milliseconds kLongestRetry{2000};

} // namespace

SchedulePlayer::SchedulePlayer(SerialPort &port, std::string device, MessageSchedule &schedule,
                               Log log, QObject *parent)
    : QObject(parent), m_port(port), m_device(std::move(device)), m_schedule(schedule),
      m_log(std::move(log)) {
    m_timer.setSingleShot(true);
    // The frames' durations are the content's; a coarse timer would stretch them.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SchedulePlayer::Update);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SchedulePlayer::Reconnect);
}

void SchedulePlayer::Update() {
    // Stopping first means an Update called from outside replaces any pending wake instead of
    // leaving it alongside the new one.
    m_timer.stop();
    if (!IsOpen())
        return;
    const MessageSchedule::Showing showing = m_schedule.ShowingNow();
    if (!m_sent || *m_sent != showing.dots) {
        const UploadOutcome sent = UploadFrame(m_port, showing.dots);
        // untaken is the count of bytes the display did not accept; any nonzero count is treated
        // as losing the device.
        if (sent.untaken != 0) {
            Gone(sent.deviceGone
                     ? std::string("the device went away")
                     : "the display took only " + std::to_string(kUploadBytes - sent.untaken) +
                           " of " + std::to_string(kUploadBytes) +
                           " bytes: " + std::strerror(static_cast<int>(sent.firstError)));
            return;
        }
        m_sent = showing.dots;
        ++m_uploads;
    }
    if (showing.id != m_showing) {
        m_showing = showing.id;
        if (m_onShowing)
            m_onShowing(m_showing);
    }
    // With no next time, nothing wakes the player until someone calls Update again.
    if (showing.next) {
        // Rounded up: woken early, the schedule would give the same frame and the same time.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(
            *showing.next - MessageSchedule::Clock::now());
        m_timer.start(std::max(wait, std::chrono::milliseconds(0)));
    }
}

void SchedulePlayer::Gone(const std::string &why) {
    Disconnect(m_port);
    // Forgetting the sent frame makes the next Update upload it even when the schedule has not
    // changed.
    m_sent.reset();
    m_backoff = kFirstRetry;
    m_log("lost " + m_device + ": " + why + "; opening it again");
    m_retry.start(m_backoff);
}

void SchedulePlayer::Reconnect() {
    if (ConnectDevice(m_port, m_device) != 0) {
        Disconnect(m_port);
        m_backoff = std::min(m_backoff * 2, kLongestRetry);
        m_retry.start(m_backoff);
        return;
    }
    m_log("opened " + m_device + " again");
    Update();
}
