/*
 * Runs the display service: lines from socket clients are parsed into requests, applied to a
 * MessageSchedule, and the player is told to update, while an optional LCDproc server and the
 * status listeners follow the player's change callback. A post of frames spans several lines, so
 * each client's unfinished post is held in m_blocks until its frame lines have all come in. Clock
 * messages are remembered in m_clocks, and the idle clock in m_idleClock, so TickClocks can redraw
 * them at every second. The queue is written to the state file through a 500 ms single-shot timer,
 * read back in Start and written once more in Stop.
 */
#include "service/display_service.h"

#include "core/descriptor.h"
#include "core/file_write.h"
#include "core/pattern_file.h"
#include "core/printable_text.h"
#include "core/schedule_state.h"
#include "core/sequence_file.h"
#include "service/service_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>

namespace {

using Client = ClientServer::Client;

std::string ClientName(Client client) { return "client " + std::to_string(client); }

// Maps why a client went to the phrase logged after its name; Dropped, and any value outside the
// enum, give the plain "dropped".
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

// Maps a refused post to its error code; any other result, Replaced included, gives an empty
// string, which Post reads as accepted.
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

// The initializer list reads options.capacity and options.limits before the body moves options
// into m_options; a capacity of 0 gives the schedule a capacity of 1.
DisplayService::DisplayService(SerialPort &port, std::string device, Options options, Log log,
                               QObject *parent)
    : QObject(parent), m_log(std::move(log)),
      m_schedule(options.capacity > 0 ? options.capacity : 1, &MessageSchedule::Clock::now),
      m_player(port, std::move(device), m_schedule, m_log),
      m_server(options.limits,
               {
                   [this](Client client) {
                       // The greeting is queued before the connection is logged, so it is the
                       // first line the client reads.
                       m_server.Send(client, ServiceGreeting());
                       m_log(ClientName(client) + " connected");
                   },
                   [this](Client client, std::string_view line) { Line(client, line); },
                   [this](Client client) {
                       // An overlong line may have been one of a frames post's lines, so that post
                       // can no longer be complete: it is discarded, and the client's following
                       // lines are parsed as requests again.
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
                       // Drops any half-sent frames post so it is not held after its client has
                       // gone.
                       m_blocks.erase(client);
                       m_log(ClientName(client) + " " + std::string(GoneReason(why)));
                   },
                   [this] { m_log("refused a connection: all clients are taken"); },
               }) {
    // Single-shot and precise: ArmClockTimer restarts it for each whole second while a clock is
    // shown.
    m_clockTimer.setSingleShot(true);
    m_clockTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_clockTimer, &QTimer::timeout, this, &DisplayService::TickClocks);
    m_options = std::move(options);
    m_schedule.SetMinimumTurn(m_options.minimumTurn);
    // Single-shot, and SaveSoon never restarts it while it runs, so a burst of changes leads to
    // one write.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(500);
    connect(&m_saveTimer, &QTimer::timeout, this, &DisplayService::Save);
    // The player tells one listener; the status line, LCDproc's clients and the MQTT bridge all
    // follow it.
    m_player.OnChange([this] {
        // LCDproc may be off or have failed to start, so its server is checked before use.
        if (m_lcdproc)
            m_lcdproc->Showing(m_schedule.ShowingNow().id);
        if (m_status)
            m_status(StatusLine());
        if (m_showingChanged)
            m_showingChanged();
    });
}

// Listening comes first, so a refused socket leaves nothing restored or shown; m_started is set
// before anything else can fail, so Stop will save the queue. The idle content is set after
// Restore so the settings' idle replaces the state's.
std::string DisplayService::Start(const std::string &socketPath) {
    if (std::string error = m_server.Listen(socketPath); !error.empty())
        return error;
    m_log("listening on " + socketPath);
    m_socketPath = socketPath;
    m_started = true;
    Restore();
    // The state holds idle content of its own; the settings' replace it.
    ShowIdle(m_options.idle);
    ArmClockTimer();
    if (std::string error = ServeLcdproc(); !error.empty())
        return error;
    m_player.Update();
    return {};
}

// The old server is destroyed before the new one starts so its port is free; after a failure
// m_lcdproc stays empty, which the change listener checks for.
std::string DisplayService::ServeLcdproc() {
    m_lcdproc.reset();
    if (!m_options.lcdproc)
        return {};
    LcdprocServer::Options lcdproc;
    lcdproc.listen = *m_options.lcdproc;
    m_lcdproc = std::make_unique<LcdprocServer>(lcdproc, m_schedule, m_player, m_log);
    std::string error = m_lcdproc->Start();
    if (!error.empty())
        m_lcdproc.reset();
    return error;
}

// Capacity and the socket are checked first and return with no changes, so a refused reload leaves
// everything as it was; for example capacity 4 with 6 queued is refused with "capacity 4 is below
// the 6 messages queued". Every applied change adds one readable entry to result.changes.
DisplayService::Reconfigured DisplayService::Reconfigure(const Options &options,
                                                         const std::string &device,
                                                         const std::string &socketPath) {
    Reconfigured result;
    if (options.capacity < m_schedule.Queue().size())
        return {{},
                "capacity " + std::to_string(options.capacity) + " is below the " +
                    std::to_string(m_schedule.Queue().size()) + " messages queued"};
    if (socketPath != m_socketPath) {
        if (std::string error = m_server.Listen(socketPath); !error.empty())
            return {{}, error};
        m_socketPath = socketPath;
        result.changes.push_back("socket " + socketPath);
    }
    if (options.capacity != m_schedule.Capacity()) {
        m_schedule.SetCapacity(options.capacity);
        result.changes.push_back("capacity " + std::to_string(options.capacity));
    }
    // Only a new number of clients is reported, but every limit is applied.
    if (options.limits.clients != m_server.CurrentLimits().clients)
        result.changes.push_back("clients " + std::to_string(options.limits.clients));
    m_server.SetLimits(options.limits);
    if (options.minimumTurn != m_options.minimumTurn) {
        m_schedule.SetMinimumTurn(options.minimumTurn);
        result.changes.push_back("minimum-turn " + FormatSeconds(options.minimumTurn));
    }
    if (options.statePath != m_options.statePath)
        result.changes.push_back("state " +
                                 (options.statePath.empty() ? "none" : options.statePath));
    // The idle content is drawn with the font, so a new font or font file redraws it too.
    const bool fontChanged =
        options.fontPath != m_options.fontPath || options.font != m_options.font;
    if (fontChanged)
        result.changes.push_back("font " +
                                 (options.fontPath.empty() ? "built-in" : options.fontPath));
    // Text already queued keeps the dots it was drawn with; the idle content is drawn anew.
    const bool idleChanged = options.idle != m_options.idle || fontChanged;
    if (options.idle != m_options.idle)
        result.changes.push_back("idle '" + options.idle + "'");
    // Compared before m_options is overwritten; ShowIdle and ServeLcdproc read m_options, so the
    // assignment must come before them.
    const bool lcdprocChanged = options.lcdproc != m_options.lcdproc;
    m_options = options;
    if (idleChanged) {
        ShowIdle(m_options.idle);
        ArmClockTimer();
    }
    if (lcdprocChanged) {
        const std::optional<LcdprocAddress> &at = m_options.lcdproc;
        // The old listener goes first: the new one may want its port.
        result.changes.push_back("lcdproc " +
                                 (at ? FormatLcdprocAddress(*at) : std::string("none")));
        // A failed LCDproc start does not refuse the reload: the other changes have already been
        // applied.
        if (const std::string error = ServeLcdproc(); !error.empty())
            m_log("lcdproc: " + error + "; LCDproc is off until a reload that it can start with");
    }
    // A new device makes the player switch ports; otherwise Update lets it show the schedule under
    // the new settings.
    if (device != m_player.Device()) {
        result.changes.push_back("port " + device);
        m_player.SwitchTo(device);
    } else {
        m_player.Update();
    }
    // The queue goes to the new state file at once rather than at the next change.
    SaveSoon();
    return result;
}

void DisplayService::OnStatus(Log status) { m_status = std::move(status); }

// Reads, for example, "showing m3 on <device> (2 queued)", or "waiting for <device> (...)" while
// the port is closed.
std::string DisplayService::StatusLine() {
    const std::string queued = std::to_string(m_schedule.Queue().size()) + " queued";
    if (!m_player.IsOpen())
        return "waiting for " + m_player.Device() + " (" + queued + ")";
    const std::string id = m_schedule.ShowingNow().id;
    return (id.empty() ? std::string("showing the idle content") : "showing " + id) + " on " +
           m_player.Device() + " (" + queued + ")";
}

// m_idleClock is reset first so a non-clock idle stops being redrawn. Empty idle text, text that
// does not parse, or content that fails to draw all leave an empty sequence as the idle content.
void DisplayService::ShowIdle(const std::string &idle) {
    m_idleClock.reset();
    std::string why;
    const std::optional<PostRequest> post = ParseIdleContent(idle, why);
    Sequence sequence;
    if (post && !idle.empty()) {
        if (post->kind == ContentKind::Clock) {
            m_idleClock = post->text;
            sequence = ClockSequence(post->text, WallClock::now());
        } else {
            ProtocolError error;
            if (std::optional<Sequence> drawn = PostSequence(*post, {}, error, m_options.font))
                sequence = std::move(*drawn);
        }
    }
    m_schedule.SetIdle(std::move(sequence));
}

// The server is closed before saving, so no client can change the queue after it is written.
void DisplayService::Stop() {
    m_server.Close();
    // LCDproc's screens live only as long as their clients: none is kept for the next start.
    m_lcdproc.reset();
    // A service that never started holds no queue of its own: the file may be another's.
    if (m_started)
        Save();
    m_started = false;
}

// A missing state file is not logged; any other open error is, and the service starts with an
// empty queue.
void DisplayService::Restore() {
    if (m_options.statePath.empty())
        return;
    const Descriptor file(::open(m_options.statePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid()) {
        if (errno != ENOENT)
            m_log("can't read " + m_options.statePath + ": " + std::strerror(errno) +
                  "; starting empty");
        return;
    }
    // A state holds at most the queue's capacity of sequences, each a sequence file.
    const std::size_t limit = (m_schedule.Capacity() + 1) * (kSequenceTextLimit + 1024);
    std::string text;
    const bool read = ReadUpTo(file.Get(), limit, text);
    const std::optional<SavedSchedule> saved = read ? ParseSavedSchedule(text) : std::nullopt;
    // The time since the save lets the schedule age the restored messages; it is clamped at zero
    // when the clock now reads earlier than the saved time.
    const auto away = std::max(std::chrono::system_clock::now() -
                                   (saved ? saved->savedAt : std::chrono::system_clock::now()),
                               std::chrono::system_clock::duration::zero());
    if (!saved ||
        !m_schedule.Restore(saved->state,
                            std::chrono::duration_cast<MessageSchedule::Clock::duration>(away))) {
        m_log("can't restore the queue from " + m_options.statePath +
              ": it is not a state this service " + "saved; starting empty");
        return;
    }
    // Clocks are taken only after the queue itself was restored.
    for (const auto &[id, format] : saved->clocks)
        m_clocks.emplace(id, format);
    m_log("restored " + std::to_string(m_schedule.Queue().size()) + " messages from " +
          m_options.statePath);
    // The clocks' frames are those of the save; the time now replaces them at once.
    if (!m_clocks.empty())
        TickClocks();
}

// A running timer is left as it is, so the write comes at most 500 ms after the first change of a
// burst.
void DisplayService::SaveSoon() {
    if (!m_options.statePath.empty() && !m_saveTimer.isActive())
        m_saveTimer.start();
}

// Stopping the timer keeps a direct call, as from Stop, from being followed by a second write.
// Only clocks whose message is still queued go into the file.
void DisplayService::Save() {
    m_saveTimer.stop();
    if (m_options.statePath.empty())
        return;
    SavedSchedule saved{m_schedule.Export(), {}, std::chrono::system_clock::now()};
    for (const MessageSchedule::Saved &message : saved.state.messages)
        if (const auto clock = m_clocks.find(message.id); clock != m_clocks.end())
            saved.clocks.emplace(clock->first, clock->second);
    if (const FileOutcome written =
            WriteFileReplacing(m_options.statePath, FormatSavedSchedule(saved));
        written != FileResult::Ok)
        m_log("can't save the queue in " + m_options.statePath + ": " +
              std::strerror(written.error));
}

// While a frames post is open, every line counts toward its frame count whatever it holds; the
// first line too long for a frame is kept as the post's error. With a frame count of 3, the third
// line completes the post and the client gets one reply, the post's result or the error.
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
        // The block is moved out before erase destroys it.
        const Block done = std::move(block);
        m_blocks.erase(it);
        m_server.Send(client, done.error.reason.empty()
                                  ? Post(ClientName(client), done.post, done.lines)
                                  : FormatError(done.error));
        return;
    }
    // A refused line is logged escaped and cut to 80 bytes.
    const ParsedRequest parsed = ParseServiceRequest(line);
    if (!parsed.request) {
        m_log(ClientName(client) + ": refused '" + EscapeText(line.substr(0, 80), Printable::Utf8) +
              "': " + parsed.error.reason);
        m_server.Send(client, FormatError(parsed.error));
        return;
    }
    // A frames post opens a block and gets no reply until its frame lines have arrived.
    if (parsed.request->kind == RequestKind::Post &&
        parsed.request->post.kind == ContentKind::Frames) {
        m_blocks[client] = Block{parsed.request->post, {}, 0, {}};
        return;
    }
    m_server.Send(client, Handle(ClientName(client), *parsed.request, {}));
}

// The way in for requests that do not come over the socket, with their frame lines already
// gathered.
std::string DisplayService::Submit(const std::string &who, const ServiceRequest &request,
                                   const std::vector<std::string> &frameLines) {
    return Handle(who, request, frameLines);
}

// Withdraw and Clear also forget the clock formats, so TickClocks cannot post those messages
// again; List and Status change nothing and so do not save.
std::string DisplayService::Handle(const std::string &who, const ServiceRequest &request,
                                   const std::vector<std::string> &frameLines) {
    switch (request.kind) {
    case RequestKind::Post:
        return Post(who, request.post, frameLines);
    case RequestKind::Withdraw:
        if (!m_schedule.Withdraw(request.id))
            return FormatError({"unknown-id", "no message is queued as " + request.id});
        m_clocks.erase(request.id);
        m_log(who + " withdrew " + request.id);
        m_player.Update();
        SaveSoon();
        return FormatOk();
    case RequestKind::List:
        return FormatOk(FormatQueue(m_schedule.Queue(), MessageSchedule::Clock::now()));
    case RequestKind::Clear:
        m_schedule.Clear();
        m_clocks.clear();
        m_log(who + " cleared the queue");
        m_player.Update();
        SaveSoon();
        return FormatOk();
    case RequestKind::Status:
        return FormatOk(Status());
    }
    return FormatError({"unknown-request", ""});
}

// A clock is drawn from the wall time now; other content is drawn with the configured font, and a
// drawing error is the reply. An empty id gets a fresh one, and expiry counts from now.
std::string DisplayService::Post(const std::string &who, PostRequest post,
                                 const std::vector<std::string> &frameLines) {
    std::optional<Sequence> sequence;
    ProtocolError error;
    if (post.kind == ContentKind::Clock) {
        sequence = ClockSequence(post.text, WallClock::now());
    } else {
        sequence = PostSequence(post, frameLines, error, m_options.font);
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
    // Full reports the capacity, for example "the queue holds 16 messages"; an empty life or id is
    // bad-value.
    if (const std::string_view reason = PostResultReason(result); !reason.empty())
        return FormatError(
            {std::string(reason),
             result == MessageSchedule::PostResult::Full
                 ? "the queue holds " + std::to_string(m_schedule.Capacity()) + " messages"
                 : "the message would never show"});
    // Clock formats change only after the schedule accepted the post; a non-clock post under a
    // clock's id removes the clock so the tick does not overwrite it.
    if (post.kind == ContentKind::Clock) {
        m_clocks[post.id] = post.text;
        ArmClockTimer();
    } else {
        m_clocks.erase(post.id);
    }
    const bool replaced = result == MessageSchedule::PostResult::Replaced;
    m_log(who + (replaced ? " replaced " : " posted ") + post.id + " (" +
          std::string(PriorityName(post.priority)) + ", " + FormatLife(post.life) + ")");
    m_player.Update();
    SaveSoon();
    return FormatOk("id=" + post.id + (replaced ? " replaced" : " added"));
}

// Reads, for example, "open showing=m3 frame=2 queued=4 capacity=16 clients=1 uploads=5
// port=<device>".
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
    // Each clock still queued is posted again under its id with its remaining life and expiry, so
    // redrawing does not give it a fresh life; clocks no longer queued are forgotten.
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
    if (m_idleClock)
        m_schedule.SetIdle(ClockSequence(*m_idleClock, now));
    m_player.Update();
    ArmClockTimer();
}

// The timer stops when nothing shows a clock. The timeout is rounded up to whole milliseconds so
// the timer does not fire before the due time: 299.4 ms left becomes 300 ms.
void DisplayService::ArmClockTimer() {
    if (m_clocks.empty() && !m_idleClock) {
        m_clockTimer.stop();
        return;
    }
    const WallClock::time_point now = WallClock::now();
    m_clockDue = NextSecond(now);
    m_clockTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_clockDue - now));
}

// Tries "m" with the counter until no queued message has that id; the counter advances on every
// try, so if m1 is taken by a client's id the post gets m2.
std::string DisplayService::FreshId() {
    const std::vector<MessageSchedule::Queued> queue = m_schedule.Queue();
    while (true) {
        // Appended, not prefixed: GCC 12 sees a false overlap in "m" + std::string.
        std::string id = "m";
        id += std::to_string(m_nextId++);
        if (std::none_of(queue.begin(), queue.end(),
                         [&](const MessageSchedule::Queued &q) { return q.id == id; }))
            return id;
    }
}
