#pragma once

#include "core/clock_text.h"
#include "core/message_schedule.h"
#include "core/service_protocol.h"
#include "link/serial_port.h"
#include "service/client_server.h"
#include "service/lcdproc_server.h"
#include "service/schedule_player.h"

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The display service: takes requests from the clients of its socket (core/service_protocol.h),
// keeps the messages in a MessageSchedule and shows what it says on the display through a
// SchedulePlayer. Clock messages are made again from the wall clock at each second's start, in
// place (same id, turn and life), so the display changes at the second and not a frame later.
// Every event is one line through the log.
class DisplayService : public QObject {
public:
    using Log = std::function<void(const std::string &)>;

    struct Options {
        // How many messages the queue holds.
        std::size_t capacity = 64;
        ClientServer::Limits limits;
        // The file the queue is kept in across restarts; empty for none.
        std::string statePath;
        std::chrono::milliseconds minimumTurn{2000};
        // What shows with nothing queued, as ParseIdleContent (service_settings.h) takes it; a
        // clock there is drawn anew each second as a queued one is.
        std::string idle;
        // The font posts and the idle content draw their text with, and the file it came from
        // (empty for the built-in font).
        Font font = Font::BuiltIn();
        std::string fontPath;
        // LCDproc's clients are served there too when set.
        std::optional<LcdprocAddress> lcdproc;
    };

    struct Reconfigured {
        // A word or two for each setting that changed ("idle 'text READY'", "clients 4").
        std::vector<std::string> changes;
        // Why nothing changed, or empty.
        std::string error;
    };

    // port must be open (ConnectDevice) on device; it stays the caller's to give back.
    DisplayService(SerialPort &port, std::string device, Options options, Log log,
                   QObject *parent = nullptr);

    // Restores the queue from the state file when there is one, listens on the socket path and
    // shows what the queue says; an empty string on success, or why it failed. A state file that
    // cannot be read or restored is logged and left, to be replaced by the next save.
    std::string Start(const std::string &socketPath);
    // Closes the clients and the socket, and saves the queue.
    void Stop();
    // After Start: takes the options, the device and the socket path as they are now, all or
    // nothing. A socket path that changed is listened on before the old one is left; a device
    // that changed is opened in place of the one open (SchedulePlayer::SwitchTo). Refused when
    // the new socket cannot be listened on or the capacity is below the messages queued. An
    // LCDproc address that changed drops the old listener's clients and their screens; one that
    // cannot be listened on is logged and leaves LCDproc off, the rest taken.
    Reconfigured Reconfigure(const Options &options, const std::string &device,
                             const std::string &socketPath);

    // Called with a line that says what shows, on which port, each time that changes.
    void OnStatus(Log status);
    std::string StatusLine();

    // A request from elsewhere than the socket (the MQTT bridge), handled as a client's and logged
    // as who's; the reply line. A post of frames comes with its lines.
    std::string Submit(const std::string &who, const ServiceRequest &request,
                       const std::vector<std::string> &frameLines = {});
    // Called after each change of the message that shows (its id, or the idle content) and of
    // whether the port is open, as OnStatus is; empty for none.
    void OnShowingChange(std::function<void()> changed) { m_showingChanged = std::move(changed); }

    // The schedule, for tests and for saving its state.
    MessageSchedule &Schedule() { return m_schedule; }

private:
    // A post of frames waiting for its lines.
    struct Block {
        PostRequest post;
        std::vector<std::string> lines;
        std::size_t received = 0;
        ProtocolError error;
    };

    void Line(ClientServer::Client client, std::string_view line);
    // The reply to a request; frameLines for a post of frames.
    std::string Handle(const std::string &who, const ServiceRequest &request,
                       const std::vector<std::string> &frameLines);
    std::string Post(const std::string &who, PostRequest post,
                     const std::vector<std::string> &frameLines);
    std::string Status();
    // Draws each clock anew for the second now, and waits for the next one.
    void TickClocks();
    void ArmClockTimer();
    // Makes options.idle the schedule's idle content.
    void ShowIdle(const std::string &idle);
    std::string FreshId();
    void Restore();
    // Saves the queue a little after a change, so that a burst of posts writes it once.
    void SaveSoon();
    void Save();
    // Listens for LCDproc's clients at the options' address, or stops listening; an empty
    // string, or why it cannot.
    std::string ServeLcdproc();

    Log m_log;
    MessageSchedule m_schedule;
    SchedulePlayer m_player;
    ClientServer m_server;
    std::unique_ptr<LcdprocServer> m_lcdproc;
    std::map<ClientServer::Client, Block> m_blocks;
    // The format of each clock message, by id.
    std::map<std::string, std::string, std::less<>> m_clocks;
    QTimer m_clockTimer;
    QTimer m_saveTimer;
    Options m_options;
    std::string m_socketPath;
    // The format of the idle content when it is a clock.
    std::optional<std::string> m_idleClock;
    Log m_status;
    std::function<void()> m_showingChanged;
    bool m_started = false;
    WallClock::time_point m_clockDue;
    std::uint64_t m_nextId = 1;
};
