#pragma once

#include "core/lcdproc_protocol.h"
#include "core/message_schedule.h"
#include "service/client_server.h"
#include "service/schedule_player.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Where the LCDproc listener listens: LCDd's own port on loopback unless set.
struct LcdprocAddress {
    std::string address = "127.0.0.1";
    std::uint16_t port = 13666;
    bool operator==(const LcdprocAddress &) const = default;
};

// Reads "[ADDRESS:]PORT" (an IPv6 address in brackets, "localhost" as 127.0.0.1); nothing when it
// is not that. PORT is 1 to 65535.
std::optional<LcdprocAddress> ParseLcdprocAddress(std::string_view text);
// "ADDRESS:PORT", an IPv6 address in brackets, as ParseLcdprocAddress reads it.
std::string FormatLcdprocAddress(const LcdprocAddress &at);
// Whether the address is one of the loopback's (127.0.0.0/8, ::1).
bool IsLoopback(const std::string &address);

// LCDproc's clients over TCP, each with its session (core/lcdproc_protocol.h), their screens
// shown as messages of the schedule: a screen with something drawn is posted as
// "lcdproc-CLIENT-SCREEN" at its priority (hidden: withdrawn; input: alert), a sequence of one
// turn, and replaced in place as its widgets change; it is withdrawn when deleted and when its
// client goes. A client is told "listen SCREEN" when its screen starts to show and "ignore
// SCREEN" when it stops. The changes of an eighth of a second reach the schedule together, once.
//
// Bounded as the local socket is (ClientServer): the clients, a line's length, what a client has
// not read (one that lets it pile up is dropped), and each client's screens and widgets. A line
// too long drops its client: the protocol has no way to say which command was cut.
class LcdprocServer : public QObject {
public:
    using Log = std::function<void(const std::string &)>;

    struct Options {
        LcdprocAddress listen;
        ClientServer::Limits limits{16, 4096, 64 * 1024};
        LcdprocSession::Limits session;
    };

    LcdprocServer(Options options, MessageSchedule &schedule, SchedulePlayer &player, Log log,
                  QObject *parent = nullptr);
    ~LcdprocServer() override;

    // Withdraws what a service that stopped without closing left of its clients' screens, and
    // listens. An empty string on success, or why it failed.
    std::string Start();
    // Closes the clients and the listener and withdraws their screens.
    void Stop();
    // Tells the clients that id shows now (a message id, empty for the idle content): "ignore"
    // to the one whose screen showed, "listen" to the one whose screen shows. Called each time
    // what shows may have changed; the same id again tells nothing.
    void Showing(const std::string &id);

private:
    using Client = ClientServer::Client;
    struct Peer {
        LcdprocSession session;
        // The message id of each screen posted, by screen id.
        std::map<std::string, std::string> ids;
        std::uint64_t nextSerial = 1;
    };

    void Line(Client client, std::string_view line);
    void Gone(Client client);
    std::string IdFor(Client client, Peer &peer, const std::string &screen);
    // Posts the screens changed and withdraws those gone, then updates the display.
    void Flush();

    Options m_options;
    MessageSchedule &m_schedule;
    SchedulePlayer &m_player;
    Log m_log;
    ClientServer m_server;
    std::map<Client, Peer> m_peers;
    // The screens to post (in the order they changed first, which is the order they join the
    // line in), and the message ids to withdraw, at the next Flush.
    std::vector<std::pair<Client, std::string>> m_dirty;
    std::vector<std::string> m_withdraw;
    // Each posted message id's client and screen.
    std::map<std::string, std::pair<Client, std::string>, std::less<>> m_owners;
    std::string m_showing;
    QTimer m_flush;
    // The message ids of the screens the full queue left out, each said once.
    std::set<std::string, std::less<>> m_leftOut;
};
