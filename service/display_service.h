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
        // LCDproc's clients are served there too when set.
        std::optional<LcdprocAddress> lcdproc;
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
    std::string Handle(ClientServer::Client client, const ServiceRequest &request,
                       const std::vector<std::string> &frameLines);
    std::string Post(ClientServer::Client client, PostRequest post,
                     const std::vector<std::string> &frameLines);
    std::string Status();
    // Draws each clock anew for the second now, and waits for the next one.
    void TickClocks();
    void ArmClockTimer();
    std::string FreshId();
    void Restore();
    // Saves the queue a little after a change, so that a burst of posts writes it once.
    void SaveSoon();
    void Save();

    Log m_log;
    MessageSchedule m_schedule;
    SchedulePlayer m_player;
    ClientServer m_server;
    std::optional<LcdprocAddress> m_lcdprocAddress;
    std::unique_ptr<LcdprocServer> m_lcdproc;
    std::map<ClientServer::Client, Block> m_blocks;
    // The format of each clock message, by id.
    std::map<std::string, std::string, std::less<>> m_clocks;
    QTimer m_clockTimer;
    QTimer m_saveTimer;
    std::string m_statePath;
    bool m_started = false;
    WallClock::time_point m_clockDue;
    std::uint64_t m_nextId = 1;
};
