#pragma once

#include "core/descriptor.h"
#include "core/message_schedule.h"
#include "service/display_service.h"
#include "service/mqtt_discovery.h"
#include "service/mqtt_payload.h"

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// A broker's address: mqtt://HOST[:PORT] (1883 unless given) or mqtts://HOST[:PORT] (TLS, 8883);
// HOST may be an IPv6 address in brackets.
struct MqttUrl {
    bool tls = false;
    std::string host;
    int port = 0;

    bool operator==(const MqttUrl &) const = default;
};
// Nothing for any other text.
std::optional<MqttUrl> ParseMqttUrl(std::string_view url);
// The URL with its port, as ParseMqttUrl reads it.
std::string FormatMqttUrl(const MqttUrl &url);

// The display service on an MQTT broker, through libmosquitto (MQTT 5, QoS 1). It subscribes to
// orvane/NAME/message, withdraw and clear and hands what comes to the service as its requests
// (see service/mqtt_payload.h); it publishes orvane/NAME/state (online, and offline as its last
// will, both retained), orvane/NAME/showing (retained, at each change of what shows) and Home
// Assistant's discovery (service/mqtt_discovery.h).
//
// The network runs on a thread of its own that blocks in mosquitto_loop: connecting, the TLS
// handshake and name lookups never hold up the service's event loop, and the thread wakes only
// for traffic and the keep-alive. What arrives is queued under a mutex, bounded in bytes, and an
// eventfd wakes the object's own thread, which takes it; everything that touches the service
// happens there. The object's thread publishes through libmosquitto's own locking. A lost or
// refused connection is tried again after 1 s, then twice as long each time up to 30 s; one line is
// logged when it is lost and one when it is back.
class MqttBridge : public QObject {
public:
    using Log = std::function<void(const std::string &)>;

    struct Options {
        MqttUrl url;
        std::string name;
        // Empty for none.
        std::string user;
        std::string password;
        // For mqtts: the CA file; empty for the system's certificates.
        std::string caFile;
        // The service's version, for the discovery.
        std::string version;

        bool operator==(const Options &) const = default;
    };

    MqttBridge(DisplayService &service, Options options, Log log, QObject *parent = nullptr);
    // Stops, as Stop does.
    ~MqttBridge() override;
    MqttBridge(const MqttBridge &) = delete;
    MqttBridge &operator=(const MqttBridge &) = delete;

    // Starts connecting; empty on success, or why the client cannot be made (an unreachable
    // broker is no failure: it is tried again).
    std::string Start();
    // Publishes offline when connected, disconnects and ends the network thread.
    void Stop();
    // Withdraws the standing content posted from here, for a bridge that gives way to one on
    // another broker or under another name, whose own standing content is another's to say.
    void WithdrawStanding();

    const Options &CurrentOptions() const { return m_options; }

private:
    // What the network thread hands over.
    struct Event {
        enum Kind { Connected, Lost, Message, Oversize, Log };
        Kind kind;
        std::string topic{};
        // A message's payload; the reason a connection was lost; a line to log.
        std::string payload{};
        bool retained = false;
        std::size_t size = 0;
    };

    // On the network thread.
    void Hand(Event event);
    void Run();
    bool Stopping();
    bool WaitUnlessStopping(std::chrono::seconds time);
    static void OnConnect(mosquitto *, void *self, int rc, int flags, const void *);
    static void OnDisconnect(mosquitto *, void *self, int rc, const void *);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *message, const void *);

    // On the object's thread.
    void TakeHanded();
    void Connected();
    void Arrived(const std::string &topic, const std::string &payload, bool retained);
    void ArrivedMessage(const std::string &payload, bool retained);
    void ShowingSoon();
    void PublishShowing();
    void Publish(const std::string &topic, const std::string &payload, bool retain, int qos = 1);
    void Drop(const std::string &topic, const std::string &why);
    // Logs from any thread, through the object's.
    void LogSoon(std::string line);

    DisplayService &m_service;
    Options m_options;
    MqttTopics m_topics;
    Log m_log;
    mosquitto *m_client = nullptr;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::deque<Event> m_handed;
    std::size_t m_handedBytes = 0;
    // The messages dropped since the last were taken, for want of room.
    std::size_t m_overflow = 0;
    Descriptor m_wake{-1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Set on the network thread when the broker took the connection.
    bool m_accepted = false;
    // Why the broker refused the last connection, when it did.
    std::string m_refusal;
    // What OpenSSL found wrong in the last connection, when TLS failed.
    std::string m_tlsError;
    // On the object's thread: whether online was published on the connection now.
    bool m_online = false;
    // The id the standing content was posted under.
    std::string m_standingId = kStandingId;
    // The texts of the messages posted from here, by id, for the showing topic.
    std::map<std::string, std::string, std::less<>> m_texts;
    // What the showing topic says, and the id it was made for.
    std::string m_showing;
    std::string m_showingId;
    bool m_showingDue = false;
};
