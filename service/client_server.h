#pragma once

#include "core/descriptor.h"

#include <QObject>
#include <QSocketNotifier>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

// A listening stream socket (the service's local Unix socket, or a TCP port) and its clients,
// each read and written without blocking, in lines. Every kind of input is bounded, so no client
// can hold up the others or grow the service without end:
// - a line longer than the limit is not kept: the bytes up to its line feed are dropped and
//   onOverlong is told once for it; the client stays;
// - a connection past the number of clients is told the busy line and closed at once;
// - what a client has not read is kept up to the output limit; a client that lets more pile up
//   is dropped (it stopped reading), so a write never waits on it.
class ClientServer : public QObject {
public:
    struct Limits {
        std::size_t clients = 16;
        std::size_t line = 8192;
        std::size_t output = 256 * 1024;
    };

    // Why a client went.
    enum class Gone { Closed, NotReading, Failed, Dropped };

    using Client = std::uint64_t;
    // What the server tells its owner. A callback may Send to or Drop any client, the one it is
    // told about included.
    struct Handlers {
        std::function<void(Client)> connected;
        // A line without its line feed (and without a carriage return before it).
        std::function<void(Client, std::string_view)> line;
        std::function<void(Client)> overlong;
        std::function<void(Client, Gone)> gone;
        // A connection refused for the number of clients.
        std::function<void()> busy;
    };

    ClientServer(Limits limits, Handlers handlers, QObject *parent = nullptr);
    ~ClientServer() override;
    // What a connection past the number of clients is told before it is closed (a line feed is
    // added); "error busy ..." unless set.
    void SetBusyLine(std::string line) { m_busy = std::move(line) + "\n"; }

    // Listens on path with the socket file's mode 0660. A file left there by a service that is
    // gone (a socket nobody accepts on) is replaced; a live socket or another kind of file is
    // not. Returns an empty string on success, or why it failed. Already listening, the server
    // moves to the new path once it listens there (its clients stay, the old socket file goes);
    // when it fails, it goes on listening where it did.
    std::string Listen(const std::string &path);
    // Listens for TCP on address (a numeric IPv4 or IPv6 address) and port. Returns an empty
    // string on success, or why it failed.
    std::string ListenTcp(const std::string &address, std::uint16_t port);
    // Closes every client and the socket, and removes the socket file when it is still the one
    // Listen made.
    void Close();
    // The limits from now on: clients already connected past a lower number of clients stay.
    void SetLimits(Limits limits) { m_limits = limits; }
    const Limits &CurrentLimits() const { return m_limits; }

    // Queues line and a line feed for the client; drops the client when what it has not read
    // would pass the output limit. Nothing for a client that is gone.
    void Send(Client client, std::string_view line);
    void Drop(Client client);
    std::size_t Count() const { return m_clients.size(); }

private:
    struct Connection {
        Descriptor fd{-1};
        std::unique_ptr<QSocketNotifier> reader;
        std::unique_ptr<QSocketNotifier> writer;
        std::string in;
        std::string out;
        // The rest of an overlong line is being dropped.
        bool skipping = false;
    };

    void Watch(Descriptor listener);
    void Accept();
    // Closes the listening socket and removes its file when it is still the one Listen made.
    void StopListening();
    void Read(Client client);
    void Flush(Client client);
    // Hands the whole lines of the client's input on; false when the client went meanwhile.
    bool Deliver(Client client);
    void Remove(Client client, Gone why);

    Limits m_limits;
    Handlers m_handlers;
    Descriptor m_listener{-1};
    std::unique_ptr<QSocketNotifier> m_accepter;
    std::string m_busy = "error busy the service has all the clients it takes\n";
    std::string m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::map<Client, Connection> m_clients;
    Client m_next = 1;
};
