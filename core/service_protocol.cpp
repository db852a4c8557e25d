/*
 * Parses and formats the one-line text protocol between the service and its clients. A request is
 * a verb followed by words; post takes key=value options before a content kind word. Replies begin
 * with ok or error. Each parser has a formatter that writes back one line and leaves out the
 * default values it checks for. PostSequence then turns a parsed post into a Sequence through the
 * scrolling, paging or sequence-file code; for frames it also takes the lines that came with the
 * post.
 */
#include "core/service_protocol.h"

#include "core/font.h"
#include "core/printable_text.h"
#include "core/sequence_file.h"
#include "core/typed_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

using Priority = MessageSchedule::Priority;
using Life = MessageSchedule::Life;

// The position of each name is the Priority value it stands for: PriorityName indexes by the cast
// value, and ParsePriority casts the index back.
constexpr std::string_view kPriorityNames[] = {"background", "info", "foreground", "alert"};

struct KindName {
    ContentKind kind;
    std::string_view name;
};
constexpr KindName kKinds[] = {{ContentKind::Text, "text"},
                               {ContentKind::Scroll, "scroll"},
                               {ContentKind::Pages, "pages"},
                               {ContentKind::Frames, "frames"},
                               {ContentKind::Clock, "clock"}};

std::string_view KindNameOf(ContentKind kind) {
    for (const KindName &k : kKinds)
        if (k.kind == kind)
            return k.name;
    // A kind missing from the table gives an empty name.
    return {};
}

// The next word of rest (up to a blank or the end), taken off rest with its blank.
std::string_view TakeWord(std::string_view &rest) {
    const std::size_t blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    // Only a single blank is taken off. For example, "a  b" gives "a" and leaves " b", whose next
    // word is then empty.
    rest = blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
    return word;
}

template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The end check rejects trailing characters, so "12x" is refused instead of reading as 12.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<std::chrono::milliseconds> ParseServiceSeconds(std::string_view text) {
    // from_chars would take "inf", "nan" and exponents; the protocol writes plain decimals.
    if (text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    const std::optional<double> seconds = ParseNumber<double>(text);
    // The negated test refuses zero; the upper bound keeps the product with 1000 well inside what
    // llround returns.
    if (!seconds || !(*seconds > 0) || *seconds > kMaxServiceSeconds)
        return std::nullopt;
    const auto ms = std::chrono::milliseconds(std::llround(*seconds * 1000));
    // A positive value under half a millisecond, such as 0.0004, rounds to 0 and is refused.
    if (ms.count() == 0)
        return std::nullopt;
    return ms;
}

namespace {

ParsedRequest Refuse(std::string reason, std::string detail) {
    // The request is left empty, and the error carries both the reason word and the detail text.
    return {std::nullopt, {std::move(reason), std::move(detail)}};
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

ParsedRequest ParsePost(std::string_view rest) {
    ServiceRequest request{RequestKind::Post, {}, {}};
    PostRequest &post = request.post;
    std::vector<std::string_view> seen;
    bool speed = false, direction = false, hold = false;
    // Options come first. The first word without '=' names the content kind and ends the option
    // loop; whatever follows it is the text or the frame count.
    while (true) {
        if (rest.empty())
            return Refuse("missing-content", "post needs text, scroll, pages, frames or clock");
        const std::string_view word = TakeWord(rest);
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) {
            const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                           [&](const KindName &k) { return k.name == word; });
            if (kind == std::end(kKinds))
                return Refuse("unknown-content", "no content kind '" + std::string(word) + "'");
            post.kind = kind->kind;
            break;
        }
        const std::string_view key = word.substr(0, equals);
        const std::string_view value = word.substr(equals + 1);
        // A key given twice is refused even when both values are equal.
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return Refuse("repeated-option", std::string(key) + "= is given twice");
        seen.push_back(key);
        const auto bad = [&](const std::string &meaning) {
            return Refuse("bad-value", std::string(key) + "= needs " + meaning);
        };
        if (key == "id") {
            if (!ValidMessageId(value))
                return bad("1 to 64 letters, digits or . _ : -");
            post.id = value;
        } else if (key == "priority") {
            const std::optional<Priority> priority = ParsePriority(value);
            if (!priority)
                return bad("background, info, foreground or alert");
            post.priority = *priority;
        } else if (key == "repeat") {
            // Accepting only digits refuses signs; a number too large for 64 bits fails in
            // from_chars.
            const auto n = value.find_first_not_of("0123456789") == std::string_view::npos
                               ? ParseNumber<std::uint64_t>(value)
                               : std::nullopt;
            if (!n || *n == 0)
                return bad("a whole number of passes of at least 1");
            // A life given here is replaced by a later for=, which the check after the loop
            // refuses.
            post.life = Life::Times(*n);
        } else if (key == "for") {
            const auto time = ParseServiceSeconds(value);
            if (!time)
                return bad("SECONDS above 0 and at most 10000000");
            post.life = Life::For(*time);
        } else if (key == "expires") {
            // Unlike for=, expires= is kept apart from the life, so the two can be combined.
            post.expiresIn = ParseServiceSeconds(value);
            if (!post.expiresIn)
                return bad("SECONDS above 0 and at most 10000000");
        } else if (key == "speed") {
            const auto cps = ParseNumber<double>(value);
            // The range runs from 1000 / 60000, about 0.0167, to 1000 / 10 = 100 columns a second:
            // the speeds whose frame durations fall within the duration range. The character
            // filter refuses signs and exponents.
            if (!cps || value.find_first_not_of("0123456789.") != std::string_view::npos ||
                !(*cps >= 1000.0 / kMaxDurationMs && *cps <= 1000.0 / kMinDurationMs))
                return bad("columns a second from 0.0167 to 100");
            post.scroll.columnsPerSecond = *cps;
            speed = true;
        } else if (key == "direction") {
            if (value != "left" && value != "right")
                return bad("left or right");
            post.scroll.direction =
                value == "left" ? ScrollDirection::Left : ScrollDirection::Right;
            direction = true;
        } else if (key == "hold") {
            // Only digits are accepted, so "+500" and "500ms" are refused; the range is checked
            // instead of clamped.
            const auto ms = value.find_first_not_of("0123456789") == std::string_view::npos
                                ? ParseNumber<int>(value)
                                : std::nullopt;
            if (!ms || *ms < kMinDurationMs || *ms > kMaxDurationMs)
                return bad("milliseconds from 10 to 60000");
            post.holdMs = *ms;
            hold = true;
        } else {
            return Refuse("unknown-option", "no option " + std::string(key) + "=");
        }
    }
    // Both repeat= and for= set post.life, so giving both is refused rather than letting the later
    // one win.
    if (std::find(seen.begin(), seen.end(), "repeat") != seen.end() &&
        std::find(seen.begin(), seen.end(), "for") != seen.end())
        return Refuse("bad-option", "repeat= and for= are two lives; give one");
    // Options can only be matched to the kind after the loop, because they come before the kind
    // word.
    if ((speed || direction) && post.kind != ContentKind::Scroll)
        return Refuse("bad-option", "speed= and direction= are for scroll");
    if (hold && post.kind != ContentKind::Pages)
        return Refuse("bad-option", "hold= is for pages");
    if (post.kind == ContentKind::Frames) {
        // For frames, the rest of the line is only a count; the frame lines themselves reach
        // PostSequence as frameLines.
        const auto count = rest.find_first_not_of("0123456789") == std::string_view::npos
                               ? ParseNumber<std::size_t>(rest)
                               : std::nullopt;
        if (!count || *count == 0 || *count > kMaxFrames)
            return Refuse("bad-value",
                          "frames needs a COUNT of lines from 1 to " + std::to_string(kMaxFrames));
        post.frameCount = *count;
    } else {
        post.text = rest;
        // An empty clock text takes the default format, which FormatServiceRequest leaves out
        // again.
        if (post.kind == ContentKind::Clock && post.text.empty())
            post.text = kDefaultClockFormat;
    }
    return {request, {}};
}

// With no precision given, to_chars writes the shortest text that from_chars reads back as the
// same value.
std::string FormatDouble(double value) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // On failure the text is empty.
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

} // namespace

std::string ServiceGreeting() { return "orvaned " + std::to_string(kServiceProtocolVersion); }

std::optional<int> ParseServiceGreeting(std::string_view line) {
    constexpr std::string_view prefix = "orvaned ";
    if (!line.starts_with(prefix))
        return std::nullopt;
    const std::string_view version = line.substr(prefix.size());
    // Accepting only digits refuses a sign or trailing text; an empty version fails in
    // ParseNumber.
    if (version.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return ParseNumber<int>(version);
}

std::string DefaultServiceSocket(std::string_view runtimeDir) {
    // An empty runtime directory gives an empty path, not a path relative to the working
    // directory.
    if (runtimeDir.empty())
        return {};
    std::string path(runtimeDir);
    // The separator is added only when it is missing, so "dir" and "dir/" give the same socket
    // path.
    if (path.back() != '/')
        path += '/';
    return path + "orvane/orvaned.sock";
}

std::string UsersServiceSocket() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset XDG_RUNTIME_DIR is passed as empty, which gives an empty path.
    return DefaultServiceSocket(runtime == nullptr ? "" : runtime);
}

bool ValidMessageId(std::string_view id) {
    // An ID is 1 to kMaxIdLength characters, each an ASCII letter, a digit, or one of . _ : and -.
    return !id.empty() && id.size() <= kMaxIdLength &&
           id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "0123456789._:-") == std::string_view::npos;
}

std::string_view PriorityName(Priority priority) {
    return kPriorityNames[static_cast<int>(priority)];
}

std::optional<Priority> ParsePriority(std::string_view name) {
    // Four is the number of names in kPriorityNames.
    for (int i = 0; i < 4; ++i)
        if (kPriorityNames[i] == name)
            return static_cast<Priority>(i);
    return std::nullopt;
}

bool PostRequest::operator==(const PostRequest &other) const {
    // ScrollOptions declares no comparison, so its two fields that a post can set are compared one
    // by one.
    return id == other.id && priority == other.priority && life == other.life &&
           expiresIn == other.expiresIn && kind == other.kind &&
           scroll.direction == other.scroll.direction &&
           scroll.columnsPerSecond == other.scroll.columnsPerSecond && holdMs == other.holdMs &&
           frameCount == other.frameCount && text == other.text;
}

ParsedRequest ParseServiceRequest(std::string_view line) {
    // What no request line can carry, so that every request read formats back as one line.
    if (HasLineBreak(line))
        return Refuse("bad-request", "a request is one line, without a carriage return in it");
    std::string_view rest = line;
    const std::string_view verb = TakeWord(rest);
    if (verb == "post")
        return ParsePost(rest);
    const auto alone = [&](RequestKind kind) {
        // Comparing sizes also catches a trailing blank, which TakeWord takes off with the verb
        // and so leaves rest empty: "list " is refused.
        if (!rest.empty() || line.size() != verb.size())
            return Refuse("bad-request", std::string(verb) + " takes nothing after it");
        return ParsedRequest{ServiceRequest{kind, {}, {}}, {}};
    };
    if (verb == "list")
        return alone(RequestKind::List);
    if (verb == "clear")
        return alone(RequestKind::Clear);
    if (verb == "status")
        return alone(RequestKind::Status);
    if (verb == "withdraw") {
        // rest must be exactly one valid ID; a second word brings in a blank, which fails the
        // character check.
        if (!ValidMessageId(rest))
            return Refuse("bad-request", "withdraw needs one ID");
        return {ServiceRequest{RequestKind::Withdraw, {}, std::string(rest)}, {}};
    }
    // An empty verb means the line is empty or starts with a blank.
    if (verb.empty())
        return Refuse("empty-request", "a request is a word such as post or status");
    // The unknown verb goes into the detail through EscapeText.
    return Refuse("unknown-request", "no request '" + EscapeText(verb, Printable::Utf8) + "'");
}

std::optional<std::string> FormatServiceRequest(const ServiceRequest &request) {
    switch (request.kind) {
    case RequestKind::List:
        return "list";
    case RequestKind::Clear:
        return "clear";
    case RequestKind::Status:
        return "status";
    case RequestKind::Withdraw:
        // An ID that would not parse back gives no line at all.
        if (!ValidMessageId(request.id))
            return std::nullopt;
        return "withdraw " + request.id;
    case RequestKind::Post:
        break;
    }
    const PostRequest &post = request.post;
    std::string line = "post";
    if (!post.id.empty()) {
        if (!ValidMessageId(post.id))
            return std::nullopt;
        line += " id=" + post.id;
    }
    // Only values that differ from the defaults checked here are written.
    if (post.priority != Priority::Info)
        line += " priority=" + std::string(PriorityName(post.priority));
    if (post.life.kind != Life::Kind::UntilWithdrawn)
        line += " " + FormatLife(post.life);
    if (post.expiresIn)
        line += " expires=" + FormatSeconds(*post.expiresIn);
    // speed= and direction= are written only for scroll, and hold= only for pages, because
    // ParsePost refuses them with any other kind.
    if (post.kind == ContentKind::Scroll) {
        if (post.scroll.columnsPerSecond != ScrollOptions{}.columnsPerSecond)
            line += " speed=" + FormatDouble(post.scroll.columnsPerSecond);
        if (post.scroll.direction == ScrollDirection::Right)
            line += " direction=right";
    }
    if (post.kind == ContentKind::Pages && post.holdMs != PostRequest{}.holdMs)
        line += " hold=" + std::to_string(post.holdMs);
    line += " " + std::string(KindNameOf(post.kind));
    if (post.kind == ContentKind::Frames) {
        // This is the same range ParsePost accepts, so the line parses back.
        if (post.frameCount == 0 || post.frameCount > kMaxFrames)
            return std::nullopt;
        return line + " " + std::to_string(post.frameCount);
    }
    // A text containing a line break cannot travel as one request line.
    if (HasLineBreak(post.text))
        return std::nullopt;
    // The default clock format is left out because ParsePost restores it for an empty clock text.
    if (post.text.empty() || (post.kind == ContentKind::Clock && post.text == kDefaultClockFormat))
        return line;
    return line + " " + post.text;
}

std::string FormatOk(std::string_view text) {
    return text.empty() ? "ok" : "ok " + std::string(text);
}

std::string FormatError(const ProtocolError &error) {
    std::string line = "error " + error.reason;
    if (!error.detail.empty())
        line += " " + EscapeText(error.detail, Printable::Utf8);
    return line;
}

std::optional<ServiceReply> ParseServiceReply(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = TakeWord(rest);
    // Everything after "ok " is the text, blanks included; "ok" alone gives an empty text.
    if (word == "ok")
        return ServiceReply{true, std::string(rest), {}};
    if (word == "error") {
        // An error reply needs a reason word; the rest is the detail, exactly as FormatError wrote
        // it.
        const std::string_view reason = TakeWord(rest);
        if (reason.empty())
            return std::nullopt;
        return ServiceReply{false, {}, {std::string(reason), std::string(rest)}};
    }
    return std::nullopt;
}

std::string FormatSeconds(std::chrono::milliseconds time) {
    const long long ms = time.count();
    // For example, 1500 ms gives 1 with a part of 500. Then 1000 + 500 is "1500", whose digits
    // after the first are "500", and dropping the trailing zeros gives 1.5. For 1005 ms, the added
    // 1000 keeps the leading zeros, which gives 1.005.
    std::string text = std::to_string(ms / 1000);
    if (const long long part = ms % 1000; part != 0) {
        std::string fraction = std::to_string(1000 + part).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text;
}

std::string FormatLife(const Life &life) {
    switch (life.kind) {
    case Life::Kind::Passes:
        return "repeat=" + std::to_string(life.passes);
    case Life::Kind::Time:
        // Rounded up, so that a life with time left never reads as none.
        return "for=" + FormatSeconds(std::chrono::ceil<std::chrono::milliseconds>(life.time));
    case Life::Kind::UntilWithdrawn:
        break;
    }
    return "forever";
}

std::string FormatQueue(const std::vector<MessageSchedule::Queued> &queue,
                        MessageSchedule::Clock::time_point now) {
    // The message count comes first, then one comma-separated entry per message, each after a
    // blank.
    std::string text = std::to_string(queue.size());
    for (const MessageSchedule::Queued &message : queue) {
        text += " " + message.id + "," + std::string(PriorityName(message.priority)) + "," +
                FormatLife(message.remaining);
        if (message.expiry)
            text +=
                ",expires=" +
                FormatSeconds(std::chrono::ceil<std::chrono::milliseconds>(*message.expiry - now));
        if (message.showing)
            text += ",showing";
    }
    return text;
}

std::optional<Sequence> PostSequence(const PostRequest &post,
                                     const std::vector<std::string> &frameLines,
                                     ProtocolError &error, const Font &font) {
    // Each call records a too-long error naming the post's kind and returns nullopt, which the
    // caller passes on as an empty result.
    const auto tooLong = [&](std::size_t count, std::size_t limit) {
        error = {"too-long", "the text has " + std::to_string(count) + " characters; " +
                                 std::string(KindNameOf(post.kind)) + " takes at most " +
                                 std::to_string(limit)};
        return std::nullopt;
    };
    // The length limits are checked against this count of characters, not against the byte length
    // of the text.
    const std::vector<std::string> characters = TextCharacters(post.text);
    switch (post.kind) {
    case ContentKind::Text: {
        if (characters.size() > kTextLength)
            return tooLong(characters.size(), kTextLength);
        DotMatrixFrame frame;
        DrawText(frame, FontText(characters, font), font);
        return Sequence({TimedFrame{frame, kDefaultDurationMs}});
    }
    case ContentKind::Scroll:
        if (characters.size() > kMaxScrollLength)
            return tooLong(characters.size(), kMaxScrollLength);
        // post.scroll carries the speed and the direction; proportional keeps its default, since
        // ParsePost has no option for it.
        return ScrollingText(FontText(characters, font), post.scroll, font);
    case ContentKind::Pages:
        if (characters.size() > kMaxPagedLength)
            return tooLong(characters.size(), kMaxPagedLength);
        return PagedText(FontText(characters, font), post.holdMs, font);
    case ContentKind::Frames:
        break;
    case ContentKind::Clock:
        error = {"bad-content", "the service draws the clock itself"};
        return std::nullopt;
    }
    // The empty test also catches a frameCount of 0 arriving with no lines.
    if (frameLines.size() != post.frameCount || frameLines.empty()) {
        error = {"bad-frames", "frames " + std::to_string(post.frameCount) + " came with " +
                                   std::to_string(frameLines.size()) + " lines"};
        return std::nullopt;
    }
    // A sequence file of these lines; one line alone is a pattern file, which reads the same.
    std::string text;
    for (const std::string &line : frameLines)
        text += line + "\n";
    if (frameLines.size() == 1)
        text.pop_back();
    Sequence sequence;
    const SequenceLoad load = DecodeSequence(text, sequence);
    // A loop line is no frame here: the schedule repeats every message anyway.
    if (load.unreadLine != 0 || (frameLines.size() > 1 && sequence.Count() != frameLines.size())) {
        error = {"bad-frames",
                 load.unreadLine != 0 ? UnreadLineMessage(load) : "a line is not a frame"};
        return std::nullopt;
    }
    return sequence;
}
