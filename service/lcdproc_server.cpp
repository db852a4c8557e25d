/*
 * Turns LCDproc clients on TCP into messages of the schedule, and parses and formats the listen
 * address. Each connection gets a Peer whose session answers its lines; Line notes the screens
 * changed in m_dirty and the message ids of deleted ones in m_withdraw, and starts a 125 ms
 * single-shot timer. Flush then withdraws those ids, posts each dirty screen still drawn under the
 * id IdFor gave it once, and updates the player only if the schedule moved. m_owners maps each
 * posted id back to its client and screen, so Showing and Flush can send "listen" and "ignore".
 */
#include "service/lcdproc_server.h"

#include "core/printable_text.h"
#include "core/service_protocol.h"

#include <algorithm>
#include <charconv>

#include <arpa/inet.h>

namespace {

std::string ClientName(ClientServer::Client client) {
    return "LCDproc client " + std::to_string(client);
}

// Input screens show as alerts. Hidden falls through to Info, but Flush withdraws hidden screens
// before this is ever asked.
MessageSchedule::Priority PriorityOf(LcdPriority priority) {
    switch (priority) {
    case LcdPriority::Background:
        return MessageSchedule::Priority::Background;
    case LcdPriority::Foreground:
        return MessageSchedule::Priority::Foreground;
    case LcdPriority::Alert:
    case LcdPriority::Input:
        return MessageSchedule::Priority::Alert;
    case LcdPriority::Hidden:
    case LcdPriority::Info:
        break;
    }
    return MessageSchedule::Priority::Info;
}

// The bytes a screen name keeps as they are in its message id; IdFor escapes every other byte.
bool IdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Whether a screen shows anything: one without a widget set is not posted, as LCDd shows an
// empty screen only as a blank.
bool Drawn(const LcdScreen &screen) {
    for (const LcdWidget &w : screen.widgets)
        if (w.set)
            return true;
    return false;
}

} // namespace

std::optional<LcdprocAddress> ParseLcdprocAddress(std::string_view text) {
    LcdprocAddress result;
    std::string_view port = text;
    if (text.starts_with('[')) {
        const std::size_t close = text.find("]:");
        if (close == std::string_view::npos)
            return std::nullopt;
        result.address = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        result.address = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    if (result.address == "localhost")
        result.address = "127.0.0.1";
    // in6_addr is big enough for either family's result; only whether the address parses is used.
    in6_addr scratch{};
    if (::inet_pton(AF_INET, result.address.c_str(), &scratch) != 1 &&
        ::inet_pton(AF_INET6, result.address.c_str(), &scratch) != 1)
        return std::nullopt;
    unsigned number = 0;
    // The end check refuses trailing bytes ("80x"), and the range check refuses 0 and values past
    // 16 bits.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || number < 1 ||
        number > 65535)
        return std::nullopt;
    result.port = static_cast<std::uint16_t>(number);
    return result;
}

std::string FormatLcdprocAddress(const LcdprocAddress &at) {
    // Only IPv6 addresses hold a colon; they are bracketed so ParseLcdprocAddress can tell the
    // port apart.
    const bool v6 = at.address.find(':') != std::string::npos;
    // Appended, not prefixed: GCC 12 sees a false overlap in "[" + std::string.
    std::string text = v6 ? "[" : "";
    text += at.address;
    text += v6 ? "]:" : ":";
    text += std::to_string(at.port);
    return text;
}

bool IsLoopback(const std::string &address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

LcdprocServer::LcdprocServer(Options options, MessageSchedule &schedule, SchedulePlayer &player,
                             Log log, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_schedule(schedule), m_player(player),
      m_log(std::move(log)),
      m_server(m_options.limits,
               {
                   [this](Client client) {
                       // Each connection starts with a new session, no posted screens and serial
                       // 1.
                       m_peers.emplace(client, Peer{LcdprocSession(m_options.session), {}, 1});
                       m_log(ClientName(client) + " connected");
                   },
                   [this](Client client, std::string_view line) { Line(client, line); },
                   [this](Client client) {
                       m_log(ClientName(client) + " dropped: a line of more than " +
                             std::to_string(m_options.limits.line) + " bytes");
                       m_server.Drop(client);
                   },
                   [this](Client client, ClientServer::Gone why) {
                       // A client dropped here was logged with its reason already.
                       if (why != ClientServer::Gone::Dropped)
                           m_log(ClientName(client) +
                                 (why == ClientServer::Gone::Closed ? " closed the connection"
                                  : why == ClientServer::Gone::NotReading
                                      ? " dropped: it stopped reading its replies"
                                      : " dropped: its connection failed"));
                       // Reached for every reason, Dropped included, so the client's screens are
                       // always withdrawn.
                       Gone(client);
                   },
                   [this] { m_log("refused an LCDproc connection: all clients are taken"); },
               }) {
    m_server.SetBusyLine("huh? Too many clients");
    m_flush.setSingleShot(true);
    // LCDd draws its screens every eighth of a second; the changes of that time reach the
    // schedule together, once.
    m_flush.setInterval(125);
    connect(&m_flush, &QTimer::timeout, this, &LcdprocServer::Flush);
}

LcdprocServer::~LcdprocServer() { Stop(); }

std::string LcdprocServer::Start() {
    // Nothing is connected yet, so any queued message with this prefix is left from an earlier run
    // and is withdrawn before listening.
    for (const MessageSchedule::Queued &queued : m_schedule.Queue())
        if (queued.id.starts_with("lcdproc-"))
            m_schedule.Withdraw(queued.id);
    const LcdprocAddress &at = m_options.listen;
    if (std::string error = m_server.ListenTcp(at.address, at.port); !error.empty())
        return error;
    m_log("LCDproc clients on " + at.address + " port " + std::to_string(at.port));
    return {};
}

void LcdprocServer::Stop() {
    m_server.Close();
    // Flushes at once rather than on the timer, so pending withdrawals reach the schedule before
    // Stop returns.
    Flush();
}

void LcdprocServer::Line(Client client, std::string_view line) {
    const auto it = m_peers.find(client);
    if (it == m_peers.end())
        return;
    Peer &peer = it->second;
    LcdprocSession::Outcome out = peer.session.Handle(line);
    for (const std::string &reply : out.replies)
        m_server.Send(client, reply);
    // A send may have dropped the client, and Gone taken its peer.
    if (!m_peers.contains(client))
        return;
    // A screen already waiting keeps its first place; a later change adds nothing.
    for (const std::string &screen : out.changed)
        if (std::find(m_dirty.begin(), m_dirty.end(), std::pair(client, screen)) == m_dirty.end())
            m_dirty.emplace_back(client, screen);
    for (const std::string &screen : out.deleted) {
        // A deleted screen must not be posted again by this flush; if it was posted, its id is
        // queued for withdrawal and forgotten.
        std::erase(m_dirty, std::pair(client, screen));
        if (const auto id = peer.ids.find(screen); id != peer.ids.end()) {
            m_withdraw.push_back(id->second);
            peer.ids.erase(id);
        }
    }
    // The timer is not restarted while running, so the 125 ms counts from the first change and a
    // burst ends in one flush.
    if ((!out.changed.empty() || !out.deleted.empty()) && !m_flush.isActive())
        m_flush.start();
    // Dropped only after its replies were sent.
    if (out.bye) {
        m_log(ClientName(client) + " said bye");
        m_server.Drop(client);
    }
}

void LcdprocServer::Gone(Client client) {
    const auto it = m_peers.find(client);
    if (it == m_peers.end())
        return;
    for (const auto &[screen, id] : it->second.ids)
        m_withdraw.push_back(id);
    m_peers.erase(it);
    // The client's pending screens are discarded; only those already given ids are withdrawn.
    std::erase_if(m_dirty, [&](const auto &d) { return d.first == client; });
    if (!m_flush.isActive())
        m_flush.start();
}

std::string LcdprocServer::IdFor(Client client, Peer &peer, const std::string &screen) {
    if (const auto it = peer.ids.find(screen); it != peer.ids.end())
        return it->second;
    // The screen's id as it stands where it can; other bytes as ":" and two hex digits.
    std::string id = "lcdproc-" + std::to_string(client) + "-";
    const std::size_t prefix = id.size();
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : screen) {
        if (IdCharacter(c)) {
            id += c;
        } else {
            id += ':';
            id += kHex[static_cast<unsigned char>(c) >> 4];
            id += kHex[static_cast<unsigned char>(c) & 15];
        }
    }
    // An id taken already (a screen's escaped name can read as a serial) gets a serial that is
    // not.
    const auto taken = [&](const std::string &candidate) {
        return m_owners.contains(candidate) ||
               std::any_of(peer.ids.begin(), peer.ids.end(),
                           [&](const auto &named) { return named.second == candidate; });
    };
    // An empty name, an id longer than kMaxIdLength, or one in use by any posted message or this
    // peer gets the prefix and a serial instead, such as "lcdproc-3-:1", then ":2" until one is
    // free.
    if (screen.empty() || id.size() > kMaxIdLength || taken(id)) {
        do
            id = id.substr(0, prefix) + ":" + std::to_string(peer.nextSerial++);
        while (taken(id));
    }
    // Kept even if the post fails, so later changes of the screen reuse the same id.
    peer.ids.emplace(screen, id);
    return id;
}

void LcdprocServer::Flush() {
    // Stopped so a direct call from Stop does not leave the timer to run it again.
    m_flush.stop();
    bool changed = false;
    // Taken first: an ignore that finds its client's output full drops the client there, which
    // adds its other screens to m_withdraw for the next flush.
    const std::vector<std::string> withdraw = std::exchange(m_withdraw, {});
    for (const std::string &id : withdraw) {
        const auto owner = m_owners.find(id);
        // Only the screen that shows is told "ignore"; m_showing is cleared so Showing later sends
        // no second "ignore".
        if (owner != m_owners.end() && id == m_showing) {
            // LCDd says so as the screen goes; the client may be gone already, then nothing.
            m_server.Send(owner->second.first, "ignore " + owner->second.second);
            m_showing.clear();
        }
        if (owner != m_owners.end())
            m_owners.erase(owner);
        m_leftOut.erase(id);
        // Withdraw comes first in the expression so it runs even when changed is already true.
        changed = m_schedule.Withdraw(id) || changed;
    }
    for (const auto &[client, screenId] : m_dirty) {
        const auto peer = m_peers.find(client);
        const LcdScreen *screen =
            peer == m_peers.end() ? nullptr : peer->second.session.Find(screenId);
        // The peer may be gone, or the session may no longer hold the screen.
        if (screen == nullptr)
            continue;
        const std::string id = IdFor(client, peer->second, screenId);
        // A hidden or blank screen is withdrawn rather than posted, and keeps its id for when it
        // is drawn again.
        if (screen->priority == LcdPriority::Hidden || !Drawn(*screen)) {
            changed = m_schedule.Withdraw(id) || changed;
            continue;
        }
        const MessageSchedule::PostResult result =
            m_schedule.Post({id, PriorityOf(screen->priority), LcdprocSequence(*screen),
                             MessageSchedule::Life::UntilWithdrawn(), std::nullopt});
        if (result == MessageSchedule::PostResult::Full) {
            // Said once for the screen, however often it changes while the queue stays full.
            if (m_leftOut.insert(id).second)
                m_log("the queue is full: " + ClientName(client) + "'s screen " +
                      EscapeText(screenId, Printable::Utf8) +
                      " is left out until it changes again");
            continue;
        }
        // Only a first post is logged; a screen replaced in place posts silently.
        if (result == MessageSchedule::PostResult::Added)
            m_log(ClientName(client) + " posted " + id);
        m_leftOut.erase(id);
        // Recorded so Showing and later withdrawals know whom to tell.
        m_owners[id] = {client, screenId};
        changed = true;
    }
    m_dirty.clear();
    // The player is updated only when the schedule actually changed.
    if (changed)
        m_player.Update();
}

void LcdprocServer::Showing(const std::string &id) {
    if (id == m_showing)
        return;
    // Ids with no owner, such as other messages or the idle content's empty id, send nothing; the
    // old owner hears "ignore" before the new one hears "listen".
    if (const auto was = m_owners.find(m_showing); was != m_owners.end())
        m_server.Send(was->second.first, "ignore " + was->second.second);
    m_showing = id;
    if (const auto now = m_owners.find(id); now != m_owners.end())
        m_server.Send(now->second.first, "listen " + now->second.second);
}
