#include "service/display_service.h"

#include "core/descriptor.h"
#include "core/file_write.h"
#include "core/pattern_file.h"
#include "core/printable_text.h"
#include "core/schedule_state.h"
#include "core/sequence_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {

using Client = ClientServer::Client;

std::string ClientName(Client client) { return "client " + std::to_string(client); }

std::string_view GoneReason(ClientServer::Gone why) {
    switch (why) {
    case ClientServer::Gone::Closed:
        return "closed the connection";
    case ClientServer::Gone::NotReading:
        return "dropped: it stopped reading its replies";
    case ClientServer::Gone::Failed:
        return "dropped: its connection failed";
    case ClientServer::Gone::Dropped:
        break;
    }
    return "dropped";
}

std::string_view PostResultReason(MessageSchedule::PostResult result) {
    switch (result) {
    case MessageSchedule::PostResult::Full:
        return "full";
    case MessageSchedule::PostResult::Expired:
        return "expired";
    case MessageSchedule::PostResult::EmptyLife:
    case MessageSchedule::PostResult::EmptyId:
        return "bad-value";
    default:
        break;
    }
    return "";
}

} // namespace

DisplayService::DisplayService(SerialPort &port, std::string device, Options options, Log log,
                               QObject *parent)
    : QObject(parent), m_log(std::move(log)),
      m_schedule(options.capacity, &MessageSchedule::Clock::now),
      m_player(port, std::move(device), m_schedule, m_log),
      m_server(options.limits,
               {
                   [this](Client client) {
                       m_server.Send(client, ServiceGreeting());
                       m_log(ClientName(client) + " connected");
                   },
                   [this](Client client, std::string_view line) { Line(client, line); },
                   [this](Client client) {
                       m_log(ClientName(client) + " sent a line of more than " +
                             std::to_string(kMaxServiceLine) + " bytes");
                       if (m_blocks.erase(client) != 0)
                           m_log(ClientName(client) + ": its post of frames is dropped");
                       m_server.Send(client,
                                     FormatError({"line-too-long",
                                                  "a line holds at most " +
                                                      std::to_string(kMaxServiceLine) + " bytes"}));
                   },
                   [this](Client client, ClientServer::Gone why) {
                       m_blocks.erase(client);
                       m_log(ClientName(client) + " " + std::string(GoneReason(why)));
                   },
                   [this] { m_log("refused a connection: all clients are taken"); },
               }) {
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, &DisplayService::TickClocks);
    m_statePath = options.statePath;
    m_lcdprocAddress = options.lcdproc;
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &DisplayService::Save);
}

std::string DisplayService::Start(const std::string &socketPath) {
    if (std::string error = m_server.Listen(socketPath); !error.empty())
        return error;
    m_log("listening on " + socketPath);
    m_started = true;
    Restore();
    if (m_lcdprocAddress) {
        LcdprocServer::Options lcdproc;
        lcdproc.listen = *m_lcdprocAddress;
        m_lcdproc = std::make_unique<LcdprocServer>(lcdproc, m_schedule, m_player, m_log);
        if (std::string error = m_lcdproc->Start(); !error.empty())
            return error;
    }
    m_player.Update();
    return {};
}

void DisplayService::Stop() {
    m_server.Close();
    // LCDproc's screens live only as long as their clients: none is kept for the next start.
    m_lcdproc.reset();
    // A service that never started holds no queue of its own: the file may be another's.
    if (m_started)
        Save();
    m_started = false;
}

void DisplayService::Restore() {
    if (m_statePath.empty())
        return;
    const Descriptor file(::open(m_statePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno != ENOENT)
            m_log("can't read " + m_statePath + ": " + std::strerror(errno) + "; starting empty");
        return;
    }
    // A state holds at most the queue's capacity of sequences, each a sequence file.
    const std::size_t limit = (m_schedule.Capacity() + 1) * (kSequenceTextLimit + 1024);
    std::string text;
    const bool read = ReadUpTo(file.Get(), limit, text);
    const std::optional<SavedSchedule> saved = read ? ParseSavedSchedule(text) : std::nullopt;
    const auto away = std::max(std::chrono::system_clock::now() -
                                   (saved ? saved->savedAt : std::chrono::system_clock::now()),
                               std::chrono::system_clock::duration::zero());
    if (!saved ||
        !m_schedule.Restore(saved->state,
                            std::chrono::duration_cast<MessageSchedule::Clock::duration>(away))) {
        m_log("can't restore the queue from " + m_statePath + ": it is not a state this service " +
              "saved; starting empty");
        return;
    }
    for (const auto &[id, format] : saved->clocks)
        m_clocks.emplace(id, format);
    m_log("restored " + std::to_string(m_schedule.Queue().size()) + " messages from " +
          m_statePath);
    // The clocks' frames are those of the save; the time now replaces them at once.
    if (!m_clocks.empty())
        TickClocks();
}

void DisplayService::SaveSoon() {
    if (!m_statePath.empty() && !m_saveTimer.isActive())
        m_saveTimer.start();
}

void DisplayService::Save() {
    m_saveTimer.stop();
    if (m_statePath.empty())
        return;
    SavedSchedule saved{m_schedule.Export(), {}, std::chrono::system_clock::now()};
    for (const MessageSchedule::Saved &message : saved.state.messages)
        if (const auto clock = m_clocks.find(message.id); clock != m_clocks.end())
            saved.clocks.emplace(clock->first, clock->second);
    if (const FileOutcome written = WriteFileReplacing(m_statePath, FormatSavedSchedule(saved));
        written != FileResult::Ok)
        m_log("can't save the queue in " + m_statePath + ": " + std::strerror(written.error));
}

void DisplayService::Line(Client client, std::string_view line) {
    if (const auto it = m_blocks.find(client); it != m_blocks.end()) {
        Block &block = it->second;
        ++block.received;
        // A line longer than any frame line is not kept; the block is refused at its end.
        if (line.size() <= kPatternLineLimit)
            block.lines.emplace_back(line);
        else if (block.error.reason.empty())
            block.error = {"bad-frames",
                           "line " + std::to_string(block.received) + " is longer than a frame"};
        if (block.received < block.post.frameCount)
            return;
        const Block done = std::move(block);
        m_blocks.erase(it);
        m_server.Send(client, done.error.reason.empty() ? Post(client, done.post, done.lines)
                                                        : FormatError(done.error));
        return;
    }
    const ParsedRequest parsed = ParseServiceRequest(line);
    if (!parsed.request) {
        m_log(ClientName(client) + ": refused '" + EscapeText(line.substr(0, 80), Printable::Utf8) +
              "': " + parsed.error.reason);
        m_server.Send(client, FormatError(parsed.error));
        return;
    }
    if (parsed.request->kind == RequestKind::Post &&
        parsed.request->post.kind == ContentKind::Frames) {
        m_blocks[client] = Block{parsed.request->post, {}, 0, {}};
        return;
    }
    m_server.Send(client, Handle(client, *parsed.request, {}));
}

std::string DisplayService::Handle(Client client, const ServiceRequest &request,
                                   const std::vector<std::string> &frameLines) {
    switch (request.kind) {
    case RequestKind::Post:
        return Post(client, request.post, frameLines);
    case RequestKind::Withdraw:
        if (!m_schedule.Withdraw(request.id))
            return FormatError({"unknown-id", "no message is queued as " + request.id});
        m_clocks.erase(request.id);
        m_log(ClientName(client) + " withdrew " + request.id);
        m_player.Update();
        SaveSoon();
        return FormatOk();
    case RequestKind::List:
        return FormatOk(FormatQueue(m_schedule.Queue(), MessageSchedule::Clock::now()));
    case RequestKind::Clear:
        m_schedule.Clear();
        m_clocks.clear();
        m_log(ClientName(client) + " cleared the queue");
        m_player.Update();
        SaveSoon();
        return FormatOk();
    case RequestKind::Status:
        return FormatOk(Status());
    }
    return FormatError({"unknown-request", ""});
}

std::string DisplayService::Post(Client client, PostRequest post,
                                 const std::vector<std::string> &frameLines) {
    std::optional<Sequence> sequence;
    ProtocolError error;
    if (post.kind == ContentKind::Clock) {
        sequence = ClockSequence(post.text, WallClock::now());
    } else {
        sequence = PostSequence(post, frameLines, error);
        if (!sequence)
            return FormatError(error);
    }
    if (post.id.empty())
        post.id = FreshId();
    MessageSchedule::Message message{post.id, post.priority, std::move(*sequence), post.life,
                                     std::nullopt};
    if (post.expiresIn)
        message.expiry = MessageSchedule::Clock::now() + *post.expiresIn;
    const MessageSchedule::PostResult result = m_schedule.Post(std::move(message));
    if (const std::string_view reason = PostResultReason(result); !reason.empty())
        return FormatError(
            {std::string(reason),
             result == MessageSchedule::PostResult::Full
                 ? "the queue holds " + std::to_string(m_schedule.Capacity()) + " messages"
                 : "the message would never show"});
    if (post.kind == ContentKind::Clock) {
        m_clocks[post.id] = post.text;
        ArmClockTimer();
    } else {
        m_clocks.erase(post.id);
    }
    const bool replaced = result == MessageSchedule::PostResult::Replaced;
    m_log(ClientName(client) + (replaced ? " replaced " : " posted ") + post.id + " (" +
          std::string(PriorityName(post.priority)) + ", " + FormatLife(post.life) + ")");
    m_player.Update();
    SaveSoon();
    return FormatOk("id=" + post.id + (replaced ? " replaced" : " added"));
}

std::string DisplayService::Status() {
    const MessageSchedule::Showing showing = m_schedule.ShowingNow();
    return std::string(m_player.IsOpen() ? "open" : "closed") +
           (showing.id.empty() ? " idle" : " showing=" + showing.id) +
           " frame=" + std::to_string(showing.frame) +
           " queued=" + std::to_string(m_schedule.Queue().size()) +
           " capacity=" + std::to_string(m_schedule.Capacity()) +
           " clients=" + std::to_string(m_server.Count()) +
           " uploads=" + std::to_string(m_player.Uploads()) + " port=" + m_player.Device();
}

void DisplayService::TickClocks() {
    // Woken a little early, the text is still that of the second due.
    const WallClock::time_point now = std::max(WallClock::now(), m_clockDue);
    const std::vector<MessageSchedule::Queued> queue = m_schedule.Queue();
    for (auto it = m_clocks.begin(); it != m_clocks.end();) {
        const auto queued = std::find_if(queue.begin(), queue.end(),
                                         [&](const auto &q) { return q.id == it->first; });
        if (queued == queue.end()) {
            // Its life or expiry ended, or it was withdrawn.
            it = m_clocks.erase(it);
            continue;
        }
        m_schedule.Post({queued->id, queued->priority, ClockSequence(it->second, now),
                         queued->remaining, queued->expiry});
        ++it;
    }
    m_player.Update();
    ArmClockTimer();
}

void DisplayService::ArmClockTimer() {
    if (m_clocks.empty()) {
        m_clockTimer.stop();
        return;
    }
    const WallClock::time_point now = WallClock::now();
    m_clockDue = NextSecond(now);
    m_clockTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_clockDue - now));
}

std::string DisplayService::FreshId() {
    const std::vector<MessageSchedule::Queued> queue = m_schedule.Queue();
    while (true) {
        std::string id = "m" + std::to_string(m_nextId++);
        if (std::none_of(queue.begin(), queue.end(),
                         [&](const MessageSchedule::Queued &q) { return q.id == id; }))
            return id;
    }
}
