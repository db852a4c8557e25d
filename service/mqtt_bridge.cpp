#include "service/mqtt_bridge.h"

#include "core/printable_text.h"

#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>
#include <vector>

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kQos = 1;
// What shows changes with every message, and the broker's PUBACK of it, left unacknowledged by
// our delayed ACK, would hold the broker's next message to us behind Nagle's algorithm for up to
// 40 ms; retained and published again at each connection, it needs no acknowledgement.
constexpr int kShowingQos = 0;
constexpr int kKeepAliveSeconds = 60;
// mosquitto_loop sleeps at most this long; the keep-alive's pings are sent when it wakes, well
// before the broker gives up at one and a half keep-alives.
constexpr int kLoopMs = 20000;
constexpr int kStoppingLoopMs = 100;
constexpr std::chrono::seconds kGoodbyeTime{1};
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLongestRetry{30};
constexpr const char *kWho = "mqtt";
// The payloads handed over and not yet taken; past them a message is dropped, so a flood the
// service cannot keep up with costs no more memory than this.
constexpr std::size_t kMaxHandedBytes = 4 * kMaxMqttPayload;

// The library's words without their full stop, for a line that goes on.
std::string Reason(int rc) {
    std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
    if (reason.ends_with('.'))
        reason.pop_back();
    return reason;
}

} // namespace

std::optional<MqttUrl> ParseMqttUrl(std::string_view url) {
    MqttUrl parsed;
    if (url.starts_with("mqtt://")) {
        url.remove_prefix(7);
    } else if (url.starts_with("mqtts://")) {
        url.remove_prefix(8);
        parsed.tls = true;
    } else {
        return std::nullopt;
    }
    parsed.port = parsed.tls ? 8883 : 1883;
    std::string_view host = url;
    std::string_view port;
    if (url.starts_with('[')) {
        const std::size_t close = url.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = url.substr(1, close - 1);
        const std::string_view rest = url.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return std::nullopt;
        port = rest.empty() ? rest : rest.substr(1);
        if (!rest.empty() && port.empty())
            return std::nullopt;
    } else if (const std::size_t colon = url.find(':'); colon != std::string_view::npos) {
        host = url.substr(0, colon);
        port = url.substr(colon + 1);
        if (port.empty())
            return std::nullopt;
    }
    if (host.empty() || host.find_first_of("/?#@ ") != std::string_view::npos)
        return std::nullopt;
    if (!port.empty()) {
        int n = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
        if (error != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535)
            return std::nullopt;
        parsed.port = n;
    }
    parsed.host = host;
    return parsed;
}

std::string FormatMqttUrl(const MqttUrl &url) {
    const bool bracketed = url.host.find(':') != std::string::npos;
    return (url.tls ? "mqtts://" : "mqtt://") + (bracketed ? "[" + url.host + "]" : url.host) +
           ":" + std::to_string(url.port);
}

MqttBridge::MqttBridge(DisplayService &service, Options options, Log log, QObject *parent)
    : QObject(parent), m_service(service), m_options(std::move(options)), m_topics(m_options.name),
      m_log(std::move(log)) {}

MqttBridge::~MqttBridge() { Stop(); }

std::string MqttBridge::Start() {
    mosquitto_lib_init();
    const std::string id = "orvaned-" + m_options.name;
    m_client = mosquitto_new(id.c_str(), true, this);
    if (m_client == nullptr)
        return "can't make an MQTT client: " + std::string(std::strerror(errno));
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // A PUBACK or a state held back by Nagle's algorithm waits for the broker's delayed ACK.
    mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    // Publishing from the service's thread while the network thread loops.
    mosquitto_threaded_set(m_client, true);
    mosquitto_will_set_v5(m_client, m_topics.state.c_str(), 7, "offline", kQos, true, nullptr);
    if (!m_options.user.empty())
        mosquitto_username_pw_set(m_client, m_options.user.c_str(),
                                  m_options.password.empty() ? nullptr
                                                             : m_options.password.c_str());
    if (m_options.url.tls) {
        const char *file = m_options.caFile.empty() ? nullptr : m_options.caFile.c_str();
        const char *folder = file == nullptr ? "/etc/ssl/certs" : nullptr;
        if (const int rc = mosquitto_tls_set(m_client, file, folder, nullptr, nullptr, nullptr);
            rc != MOSQ_ERR_SUCCESS)
            return "can't use TLS with " + (file ? m_options.caFile : folder) + ": " + Reason(rc);
    }
    // The library says what OpenSSL found wrong (a certificate that does not verify) only in its
    // log; the first such line of an attempt goes into the line that says it failed.
    mosquitto_log_callback_set(m_client, [](mosquitto *, void *self, int level, const char *text) {
        const std::string_view line(text);
        const std::size_t at = line.find("]: ");
        if (level != MOSQ_LOG_ERR || !line.starts_with("OpenSSL Error[") || at == line.npos)
            return;
        auto *bridge = static_cast<MqttBridge *>(self);
        const std::lock_guard lock(bridge->m_mutex);
        if (bridge->m_tlsError.empty())
            bridge->m_tlsError = line.substr(at + 3);
    });
    mosquitto_connect_v5_callback_set(
        m_client, [](mosquitto *m, void *self, int rc, int flags, const mosquitto_property *p) {
            OnConnect(m, self, rc, flags, p);
        });
    mosquitto_disconnect_v5_callback_set(
        m_client, [](mosquitto *m, void *self, int rc, const mosquitto_property *p) {
            OnDisconnect(m, self, rc, p);
        });
    mosquitto_message_v5_callback_set(
        m_client, [](mosquitto *m, void *self, const mosquitto_message *message,
                     const mosquitto_property *p) { OnMessage(m, self, message, p); });
    m_wake = Descriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_wake.Valid())
        return "can't make the MQTT client's wake-up: " + std::string(std::strerror(errno));
    m_notifier = std::make_unique<QSocketNotifier>(m_wake.Get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &MqttBridge::TakeHanded);
    m_service.OnShowingChange([this] { ShowingSoon(); });
    m_thread = std::thread([this] { Run(); });
    return {};
}

void MqttBridge::Stop() {
    if (m_client == nullptr)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    if (m_online)
        Publish(m_topics.state, "offline", true);
    // Queues the goodbye, which wakes the network thread out of its wait.
    mosquitto_disconnect(m_client);
    if (m_thread.joinable())
        m_thread.join();
    m_service.OnShowingChange({});
    m_notifier.reset();
    mosquitto_destroy(m_client);
    m_client = nullptr;
    m_online = false;
    mosquitto_lib_cleanup();
}

void MqttBridge::WithdrawStanding() {
    const std::vector<MessageSchedule::Queued> queue = m_service.Schedule().Queue();
    if (std::any_of(queue.begin(), queue.end(),
                    [&](const MessageSchedule::Queued &q) { return q.id == m_standingId; }))
        m_service.Submit(kWho, {RequestKind::Withdraw, {}, m_standingId});
}

bool MqttBridge::Stopping() {
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool MqttBridge::WaitUnlessStopping(std::chrono::seconds time) {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, time, [this] { return m_stopping; });
}

void MqttBridge::Run() {
    const std::string url = FormatMqttUrl(m_options.url);
    std::chrono::seconds retry = kFirstRetry;
    bool first = true;
    bool reported = false;
    while (true) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            m_accepted = false;
            m_refusal.clear();
            m_tlsError.clear();
        }
        int rc = first
                     ? mosquitto_connect_bind_async(m_client, m_options.url.host.c_str(),
                                                    m_options.url.port, kKeepAliveSeconds, nullptr)
                     : mosquitto_reconnect_async(m_client);
        first = false;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
        // Once stopping, the goodbye (offline, then DISCONNECT) has a second to go out: a broker
        // that never answers, or a connection still pending, must not hold the stop.
        std::optional<std::chrono::steady_clock::time_point> stopBy;
        while (rc == MOSQ_ERR_SUCCESS && (!stopBy || std::chrono::steady_clock::now() < *stopBy)) {
            rc = mosquitto_loop(m_client, stopBy ? kStoppingLoopMs : kLoopMs, 1);
            if (!stopBy && Stopping())
                stopBy = std::chrono::steady_clock::now() + kGoodbyeTime;
        }
        bool accepted = false;
        bool stopping = false;
        std::string refusal;
        std::string tlsError;
        {
            const std::lock_guard lock(m_mutex);
            accepted = m_accepted;
            stopping = m_stopping;
            refusal = std::exchange(m_refusal, {});
            tlsError = std::exchange(m_tlsError, {});
        }
        if (stopping)
            break;
        if (accepted) {
            retry = kFirstRetry;
            reported = false;
        }
        if (!reported && !accepted) {
            LogSoon(
                (refusal.empty() ? "can't reach the broker at " + url + ": " + Reason(rc) +
                                       (tlsError.empty() ? "" : " (" + tlsError + ")")
                                 : "the broker at " + url + " refused the connection: " + refusal) +
                "; trying again, at most every " + std::to_string(kLongestRetry.count()) + " s");
            reported = true;
        }
        if (!WaitUnlessStopping(retry))
            break;
        retry = std::min(retry * 2, kLongestRetry);
    }
}

void MqttBridge::OnConnect(mosquitto *, void *self, int rc, int, const void *) {
    auto *bridge = static_cast<MqttBridge *>(self);
    {
        const std::lock_guard lock(bridge->m_mutex);
        bridge->m_accepted = rc == 0;
        bridge->m_refusal = rc == 0 ? "" : mosquitto_reason_string(rc);
    }
    if (rc == 0)
        bridge->Hand({Event::Connected});
}

void MqttBridge::OnDisconnect(mosquitto *, void *self, int rc, const void *) {
    auto *bridge = static_cast<MqttBridge *>(self);
    bool accepted = false;
    {
        const std::lock_guard lock(bridge->m_mutex);
        accepted = bridge->m_accepted && !bridge->m_stopping;
    }
    if (accepted)
        // A reason code the broker sent, or the library's own error (the connection lost).
        bridge->Hand({Event::Lost, "", rc >= 128 ? mosquitto_reason_string(rc) : Reason(rc)});
}

void MqttBridge::OnMessage(mosquitto *, void *self, const mosquitto_message *message,
                           const void *) {
    auto *bridge = static_cast<MqttBridge *>(self);
    const auto size = static_cast<std::size_t>(message->payloadlen);
    if (size > kMaxMqttPayload) {
        // Not copied: only its size is kept.
        bridge->Hand({Event::Oversize, message->topic, "", false, size});
        return;
    }
    bridge->Hand({Event::Message, message->topic,
                  std::string(static_cast<const char *>(message->payload), size), message->retain,
                  size});
}

void MqttBridge::LogSoon(std::string line) { Hand({Event::Log, "", std::move(line)}); }

void MqttBridge::Hand(Event event) {
    {
        const std::lock_guard lock(m_mutex);
        if (event.kind == Event::Message && m_handedBytes + event.size > kMaxHandedBytes) {
            ++m_overflow;
            return;
        }
        m_handedBytes += event.kind == Event::Message ? event.size : 0;
        m_handed.push_back(std::move(event));
    }
    const std::uint64_t one = 1;
    // The counter cannot overflow in practice; a failed write leaves it readable all the same.
    [[maybe_unused]] const ssize_t written = ::write(m_wake.Get(), &one, sizeof one);
}

void MqttBridge::TakeHanded() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_wake.Get(), &count, sizeof count);
    std::deque<Event> events;
    std::size_t overflow = 0;
    {
        const std::lock_guard lock(m_mutex);
        events.swap(m_handed);
        m_handedBytes = 0;
        overflow = std::exchange(m_overflow, 0);
    }
    if (overflow != 0)
        m_log("mqtt: dropped " + std::to_string(overflow) +
              " messages: more came than the service could take");
    for (const Event &event : events) {
        switch (event.kind) {
        case Event::Connected:
            Connected();
            break;
        case Event::Lost:
            m_online = false;
            m_log("mqtt: lost the broker: " + event.payload + "; connecting again");
            break;
        case Event::Message:
            Arrived(event.topic, event.payload, event.retained);
            break;
        case Event::Oversize:
            Drop(event.topic, "a payload of " + std::to_string(event.size) +
                                  " bytes, past the limit of " + std::to_string(kMaxMqttPayload));
            break;
        case Event::Log:
            m_log("mqtt: " + event.payload);
            break;
        }
    }
}

void MqttBridge::Connected() {
    m_log("mqtt: connected to " + FormatMqttUrl(m_options.url) + " as " + m_topics.base);
    // The message topic's retained payload is the standing content, so its flag must reach us as
    // published; a retained withdraw or clear would act at every connection, so those topics send
    // none of theirs.
    mosquitto_subscribe_v5(m_client, nullptr, m_topics.message.c_str(), kQos,
                           MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
    for (const std::string *topic : {&m_topics.withdraw, &m_topics.clear})
        mosquitto_subscribe_v5(m_client, nullptr, topic->c_str(), kQos,
                               MQTT_SUB_OPT_SEND_RETAIN_NEVER, nullptr);
    Publish(m_topics.state, "online", true);
    m_online = true;
    for (const Announcement &announcement :
         DiscoveryAnnouncements(m_options.name, m_options.version))
        Publish(announcement.topic, announcement.payload, true);
    // Said anew on every connection, for a broker that kept nothing.
    m_showing.clear();
    PublishShowing();
}

void MqttBridge::Publish(const std::string &topic, const std::string &payload, bool retain,
                         int qos) {
    mosquitto_publish_v5(m_client, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                         payload.data(), qos, retain, nullptr);
}

void MqttBridge::Drop(const std::string &topic, const std::string &why) {
    m_log("mqtt: dropped what came on " + topic + ": " + why);
}

void MqttBridge::Arrived(const std::string &topic, const std::string &payload, bool retained) {
    if (topic == m_topics.message) {
        ArrivedMessage(payload, retained);
        return;
    }
    ServiceRequest request;
    if (topic == m_topics.clear) {
        request.kind = RequestKind::Clear;
    } else if (topic == m_topics.withdraw) {
        std::string_view id = payload;
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
            id.remove_suffix(1);
        if (!ValidMessageId(id)) {
            Drop(topic, "not a message id");
            return;
        }
        request.kind = RequestKind::Withdraw;
        request.id = id;
    } else {
        return;
    }
    if (const std::string reply = m_service.Submit(kWho, request); !reply.starts_with("ok"))
        Drop(topic, reply);
}

void MqttBridge::ArrivedMessage(const std::string &payload, bool retained) {
    if (retained && payload.empty()) {
        // The standing content was taken off the broker.
        ServiceRequest withdraw{RequestKind::Withdraw, {}, m_standingId};
        m_service.Submit(kWho, withdraw);
        return;
    }
    MqttPost parsed = ParseMessagePayload(payload, retained);
    if (!parsed.error.empty()) {
        Drop(m_topics.message, parsed.error);
        return;
    }
    const std::string text = parsed.post.text;
    const ServiceRequest request{RequestKind::Post, std::move(parsed.post), {}};
    const std::string reply = m_service.Submit(kWho, request, parsed.frameLines);
    if (!reply.starts_with("ok id=")) {
        Drop(m_topics.message, reply);
        return;
    }
    const std::string id = reply.substr(6, reply.find(' ', 6) - 6);
    // The old standing content goes once the new one is queued, so the display never goes dark
    // in between.
    if (retained && id != m_standingId) {
        m_service.Submit(kWho, {RequestKind::Withdraw, {}, m_standingId});
        m_standingId = id;
    }
    m_texts[id] = text;
    // Bounded by the queue: texts of messages gone are let go.
    const std::vector<MessageSchedule::Queued> queue = m_service.Schedule().Queue();
    std::erase_if(m_texts, [&](const auto &entry) {
        return std::none_of(queue.begin(), queue.end(),
                            [&](const MessageSchedule::Queued &q) { return q.id == entry.first; });
    });
    // A message posted again under its id shows new text.
    if (id == m_showingId)
        ShowingSoon();
}

// Only once the request under way is done: its text known, a replaced standing content withdrawn.
void MqttBridge::ShowingSoon() {
    if (m_showingDue)
        return;
    m_showingDue = true;
    QMetaObject::invokeMethod(this, &MqttBridge::PublishShowing, Qt::QueuedConnection);
}

void MqttBridge::PublishShowing() {
    m_showingDue = false;
    m_showingId = m_service.Schedule().ShowingNow().id;
    std::string priority;
    if (!m_showingId.empty())
        for (const MessageSchedule::Queued &queued : m_service.Schedule().Queue())
            if (queued.id == m_showingId)
                priority = PriorityName(queued.priority);
    const auto text = m_texts.find(m_showingId);
    std::string payload =
        ShowingPayload(m_showingId, priority, text == m_texts.end() ? "" : text->second);
    if (payload == m_showing)
        return;
    m_showing = std::move(payload);
    if (m_online)
        Publish(m_topics.showing, m_showing, true, kShowingQos);
}
