#pragma once

#include "core/message_schedule.h"
#include "core/scrolling_text.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The line protocol of the display service (orvaned) on its local socket, formatted and parsed
// here so that the service and orvane-cli share one reading of it. orvaned(8) is its manual.
//
// The service greets each client with one line, "orvaned VERSION". Then each request is one line
// and gets one reply line: "ok" with what it gives, or "error REASON" with a word for the reason
// and, after a blank, a sentence for people. A line ends with a line feed; a carriage return
// before it is dropped. Words are split at single blanks.
//
// Requests:
//   post [OPTION=VALUE]... KIND [CONTENT]
//     KIND and CONTENT: text TEXT (up to 8 characters, one a cell), scroll TEXT, pages TEXT,
//     frames COUNT (then COUNT lines of a sequence file, a frame each), clock [FORMAT] (strftime,
//     %H:%M:%S when absent). TEXT is the rest of the line as it stands, UTF-8.
//     OPTIONs: id=ID, priority=background|info|foreground|alert (info), repeat=N (N passes) or
//     for=SECONDS (shown time; neither: until withdrawn), expires=SECONDS (from now, shown or
//     not); for scroll speed=CPS and direction=left|right, for pages hold=MS.
//     Reply: "ok id=ID added" or "ok id=ID replaced".
//   withdraw ID        Reply: "ok".
//   list               Reply: "ok COUNT" and an entry a message (see FormatQueue).
//   clear              Reply: "ok".
//   status             Reply: "ok" and KEY=VALUE words (the service's own).

inline constexpr int kServiceProtocolVersion = 1;
// The longest request line, in bytes without its line feed.
inline constexpr std::size_t kMaxServiceLine = 8192;
// An id: 1 to kMaxIdLength of the letters, digits and . _ : - (so that it stands in a list
// entry and on a command line unquoted).
inline constexpr std::size_t kMaxIdLength = 64;
inline constexpr const char *kDefaultClockFormat = "%H:%M:%S";
// The longest SECONDS of for= and expires=: about 115 days.
inline constexpr double kMaxServiceSeconds = 1e7;

// "orvaned 1".
std::string ServiceGreeting();
// The version of a greeting line, or nothing when the line is not one.
std::optional<int> ParseServiceGreeting(std::string_view line);

// The socket the service listens on unless told otherwise: RUNTIME/orvane/orvaned.sock, for the
// value of XDG_RUNTIME_DIR; empty when that is empty.
std::string DefaultServiceSocket(std::string_view runtimeDir);
// DefaultServiceSocket of this process's XDG_RUNTIME_DIR; empty when it is unset or empty.
std::string UsersServiceSocket();

bool ValidMessageId(std::string_view id);

// The names of the priorities, lowest first, as the protocol writes them.
std::string_view PriorityName(MessageSchedule::Priority priority);
std::optional<MessageSchedule::Priority> ParsePriority(std::string_view name);

enum class ContentKind { Text, Scroll, Pages, Frames, Clock };

struct PostRequest {
    // Empty: the service names the message.
    std::string id;
    MessageSchedule::Priority priority = MessageSchedule::Priority::Info;
    MessageSchedule::Life life;
    std::optional<std::chrono::milliseconds> expiresIn;
    ContentKind kind = ContentKind::Text;
    // For Scroll.
    ScrollOptions scroll;
    // For Pages.
    int holdMs = 1000;
    // For Frames: the lines that follow the request.
    std::size_t frameCount = 0;
    // The text of Text, Scroll and Pages; the format of Clock (never empty).
    std::string text;

    bool operator==(const PostRequest &) const;
};

enum class RequestKind { Post, Withdraw, List, Clear, Status };

struct ServiceRequest {
    RequestKind kind = RequestKind::Status;
    PostRequest post;
    // For Withdraw.
    std::string id;

    bool operator==(const ServiceRequest &) const = default;
};

struct ProtocolError {
    // One word, such as "unknown-request"; empty for no error.
    std::string reason;
    std::string detail;

    bool operator==(const ProtocolError &) const = default;
};

// A request line parsed: the request, or why it is not one.
struct ParsedRequest {
    std::optional<ServiceRequest> request;
    ProtocolError error;
};

// Parses one line, without its line feed; a line that holds a line feed or a carriage return is
// refused. Every request it gives formats back (FormatServiceRequest) into a line that parses as
// the same request.
ParsedRequest ParseServiceRequest(std::string_view line);

// The line of the request, without a line feed; what ParseServiceRequest reads back as it. The
// options at their defaults are left out. Nothing when it cannot be one line: text or a clock
// format holding a line feed or a carriage return, an id that is not valid, a Frames count of
// zero or past kMaxFrames.
std::optional<std::string> FormatServiceRequest(const ServiceRequest &request);

// A reply line parsed.
struct ServiceReply {
    bool ok = false;
    // After "ok ": what the request gives.
    std::string text;
    // For an error.
    ProtocolError error;
};

// "ok" or "ok TEXT".
std::string FormatOk(std::string_view text = {});
// "error REASON" or "error REASON DETAIL", the detail made one line.
std::string FormatError(const ProtocolError &error);
// Nothing for a line that is neither.
std::optional<ServiceReply> ParseServiceReply(std::string_view line);

// SECONDS as for= and expires= take them: a plain decimal above 0 and at most
// kMaxServiceSeconds, to the millisecond. Nothing for any other text.
std::optional<std::chrono::milliseconds> ParseServiceSeconds(std::string_view text);
// Seconds as the protocol writes them: whole milliseconds, without trailing zeros ("1.5", "2").
std::string FormatSeconds(std::chrono::milliseconds time);
// A life as list writes it: "forever", "repeat=N" or "for=SECONDS".
std::string FormatLife(const MessageSchedule::Life &life);

// list's reply text: the count, then an entry a message in the queue's order, each
// "ID,PRIORITY,LIFE", then ",expires=SECONDS" (from now) when it has an expiry and ",showing"
// for the one that shows.
std::string FormatQueue(const std::vector<MessageSchedule::Queued> &queue,
                        MessageSchedule::Clock::time_point now);

// The sequence a post's Text, Scroll, Pages or Frames content gives (Frames from its lines), drawn
// with font, a character it lacks as '?'. Nothing, with error set, when the content
// is too long for its kind or a frame line is not one. Clock content is the service's (see
// core/clock_text.h).
std::optional<Sequence> PostSequence(const PostRequest &post,
                                     const std::vector<std::string> &frameLines,
                                     ProtocolError &error, const Font &font = Font::BuiltIn());
