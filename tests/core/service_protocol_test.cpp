/*
 * Tests the line protocol between a client and the service. Requests are parsed from one text line
 * and formatted back to one, and refusals carry a reason word. The tests also cover the greeting
 * and reply lines, the listing of the queue, and the socket path that comes from the runtime
 * folder. PostSequence is checked as the step that turns a parsed post, plus any frame lines sent
 * after it, into a Sequence. The tables drive most cases, so a new option or refusal is usually
 * one more row.
 */
#include "core/service_protocol.h"

#include "core/font.h"
#include "core/scrolling_text.h"
#include "core/sequence_file.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Life = MessageSchedule::Life;
using Priority = MessageSchedule::Priority;

// The third field is the withdraw id, so for a post it stays empty.
ServiceRequest Post(PostRequest post) { return {RequestKind::Post, std::move(post), {}}; }

// Only kind and text are set and every option keeps its default, so a line built from this post
// should carry no options.
PostRequest Content(ContentKind kind, std::string text) {
    PostRequest post;
    post.kind = kind;
    post.text = std::move(text);
    return post;
}

// Lines that parse, with what they mean; each also formats back to itself.
struct Parsed {
    // This is both the input to ParseServiceRequest and the exact expected output of
    // FormatServiceRequest, so options must be listed in the formatter's order: id, priority, for
    // or repeat, expires, speed, direction, hold.
    const char *line;
    ServiceRequest request;
};

std::vector<Parsed> ParsedCases() {
    // Every scroll option is set here. for=2.5 is 2500ms and expires=60 is 60s, both in seconds,
    // and the trailing blanks and '=' belong to the text.
    PostRequest full = Content(ContentKind::Scroll, "Hello, world = 2  ");
    full.id = "news.1";
    full.priority = Priority::Alert;
    full.life = Life::For(2500ms);
    full.expiresIn = 60s;
    full.scroll.columnsPerSecond = 20;
    full.scroll.direction = ScrollDirection::Right;

    // Life::Times(3) is written as repeat=3, with no for= beside it, since the two options exclude
    // each other.
    PostRequest repeated = Content(ContentKind::Text, "Hi");
    repeated.priority = Priority::Background;
    repeated.life = Life::Times(3);

    PostRequest pages = Content(ContentKind::Pages, "one two three");
    pages.holdMs = 500;
    pages.priority = Priority::Foreground;

    // A frames post has no text; its line states only the count, and the frame lines are handed to
    // PostSequence apart from the request.
    PostRequest frames;
    frames.kind = ContentKind::Frames;
    frames.frameCount = 12;
    frames.id = "anim";

    // A bare "post clock" parses to kDefaultClockFormat, and that format is left out again when
    // formatting, so both directions hold.
    return {
        {"status", {RequestKind::Status, {}, {}}},
        {"list", {RequestKind::List, {}, {}}},
        {"clear", {RequestKind::Clear, {}, {}}},
        {"withdraw a:b-c", {RequestKind::Withdraw, {}, "a:b-c"}},
        {"post text Hi there", Post(Content(ContentKind::Text, "Hi there"))},
        // The text is the rest of the line as it stands, blanks and '=' and all.
        {"post text", Post(Content(ContentKind::Text, ""))},
        {"post id=news.1 priority=alert for=2.5 expires=60 speed=20 direction=right scroll Hello, "
         "world = 2  ",
         Post(full)},
        {"post priority=background repeat=3 text Hi", Post(repeated)},
        {"post priority=foreground hold=500 pages one two three", Post(pages)},
        {"post id=anim frames 12", Post(frames)},
        {"post clock", Post(Content(ContentKind::Clock, kDefaultClockFormat))},
        {"post clock %H:%M", Post(Content(ContentKind::Clock, "%H:%M"))},
    };
}

TEST(ServiceProtocol, RequestsParseAndFormatBackToTheSameLine) {
    for (const Parsed &c : ParsedCases()) {
        SCOPED_TRACE(c.line);
        const ParsedRequest parsed = ParseServiceRequest(c.line);
        // ASSERT ends this case before the empty optional is dereferenced, and prints the reason
        // and detail of the refusal.
        ASSERT_TRUE(parsed.request) << parsed.error.reason << ": " << parsed.error.detail;
        EXPECT_EQ(*parsed.request, c.request);
        // An empty optional compares unequal to the string, so a request that cannot be formatted
        // also fails here.
        EXPECT_EQ(FormatServiceRequest(c.request), std::string(c.line));
    }
}

// Life::Once() still appears as repeat=1, so it is not the unwritten default. 1500ms is written as
// expires=1.5, in seconds.
TEST(ServiceProtocol, OptionsAtTheirDefaultsAreLeftOutAndReadBackTheSame) {
    PostRequest post = Content(ContentKind::Scroll, "x");
    post.life = Life::Once();
    post.expiresIn = 1500ms;
    const std::optional<std::string> line = FormatServiceRequest(Post(post));
    EXPECT_EQ(line, "post repeat=1 expires=1.5 scroll x");
    EXPECT_EQ(ParseServiceRequest(*line).request, Post(post));
}

// Lines that are refused, with the reason's word.
TEST(ServiceProtocol, MalformedRequestsAreRefusedWithAReason) {
    // Parsing is strict about case ("POST"), about trailing blanks ("list "), and about a CR
    // anywhere in the line. Option values are range checked, so repeat must be at least 1, speed
    // runs from 1 to 100, and frames from 1 to 10000.
    const struct {
        const char *line;
        const char *reason;
    } cases[] = {
        {"", "empty-request"},
        {"hello", "unknown-request"},
        {"POST text x", "unknown-request"},
        {"status now", "bad-request"},
        {"list ", "bad-request"},
        {"withdraw", "bad-request"},
        {"withdraw two ids", "bad-request"},
        {"post", "missing-content"},
        {"post id=x", "missing-content"},
        {"post banner x", "unknown-content"},
        {"post colour=red text x", "unknown-option"},
        {"post id= text x", "bad-value"},
        {"post id=has/slash text x", "bad-value"},
        {"post priority=urgent text x", "bad-value"},
        {"post repeat=0 text x", "bad-value"},
        {"post repeat=-1 text x", "bad-value"},
        {"post repeat=2x text x", "bad-value"},
        {"post for=0 text x", "bad-value"},
        {"post for=0.0001 text x", "bad-value"},
        {"post for=inf text x", "bad-value"},
        {"post for=1e3 text x", "bad-value"},
        {"post for=20000000 text x", "bad-value"},
        {"post expires=-5 text x", "bad-value"},
        {"post speed=0 scroll x", "bad-value"},
        {"post speed=101 scroll x", "bad-value"},
        {"post direction=up scroll x", "bad-value"},
        {"post hold=5 pages x", "bad-value"},
        {"post id=a id=b text x", "repeated-option"},
        {"post repeat=2 for=3 text x", "bad-option"},
        {"post speed=20 text x", "bad-option"},
        {"post hold=500 scroll x", "bad-option"},
        {"post frames", "bad-value"},
        {"post frames 0", "bad-value"},
        {"post frames 10001", "bad-value"},
        {"post frames 3 extra", "bad-value"},
        {"post text a\rb", "bad-request"},
        {"status\r", "bad-request"},
    };
    // Every refused line must give no request, the expected reason word, and a detail that is not
    // empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedRequest parsed = ParseServiceRequest(c.line);
        EXPECT_FALSE(parsed.request);
        EXPECT_EQ(parsed.error.reason, c.reason);
        EXPECT_FALSE(parsed.error.detail.empty());
    }
    // The id length limit is checked at its edge: 64 characters pass and 65 are refused.
    EXPECT_EQ(ParseServiceRequest("post id=" + std::string(65, 'a') + " text x").error.reason,
              "bad-value");
    EXPECT_TRUE(ParseServiceRequest("post id=" + std::string(64, 'a') + " text x").request);
}

// The formatter returns nullopt rather than a line that would parse differently. This covers a
// newline or CR in the content, an id with a blank, a withdraw with no id, and a frames post whose
// count is left at its default.
TEST(ServiceProtocol, WhatCannotBeOneLineIsNotFormatted) {
    EXPECT_FALSE(FormatServiceRequest(Post(Content(ContentKind::Text, "two\nlines"))));
    EXPECT_FALSE(FormatServiceRequest(Post(Content(ContentKind::Scroll, "cr\r"))));
    EXPECT_FALSE(FormatServiceRequest(Post(Content(ContentKind::Clock, "%H\n"))));
    PostRequest badId = Content(ContentKind::Text, "x");
    badId.id = "a b";
    EXPECT_FALSE(FormatServiceRequest(Post(badId)));
    EXPECT_FALSE(FormatServiceRequest({RequestKind::Withdraw, {}, ""}));
    PostRequest noFrames;
    noFrames.kind = ContentKind::Frames;
    EXPECT_FALSE(FormatServiceRequest(Post(noFrames)));
}

TEST(ServiceProtocol, GreetingAndRepliesReadBack) {
    // The greeting is the service name and the protocol version as one blank-separated pair. The
    // parser takes back only exactly that shape, with a number as the second word.
    EXPECT_EQ(ServiceGreeting(), "orvaned " + std::to_string(kServiceProtocolVersion));
    EXPECT_EQ(ParseServiceGreeting(ServiceGreeting()), kServiceProtocolVersion);
    for (const char *line : {"orvaned", "orvaned x", "orvaned 1 2", "ok 1", ""})
        EXPECT_FALSE(ParseServiceGreeting(line)) << line;

    // An ok reply carries its text through unchanged, and FormatOk with no argument reads back as
    // empty text.
    const std::optional<ServiceReply> ok = ParseServiceReply(FormatOk("id=a added"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->ok);
    EXPECT_EQ(ok->text, "id=a added");
    EXPECT_EQ(ParseServiceReply(FormatOk())->text, "");

    // The detail is made one line, so a reply is never two.
    const std::string error = FormatError({"unknown-id", "no message\nnamed x"});
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // The reason word survives the newline being folded out of the detail.
    const std::optional<ServiceReply> refused = ParseServiceReply(error);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_EQ(refused->error.reason, "unknown-id");
    // A reply must start with the exact word "ok" or "error", and a bare "error" with no reason is
    // refused.
    for (const char *line : {"error", "okay", "", "fine ok"})
        EXPECT_FALSE(ParseServiceReply(line)) << line;
}

TEST(ServiceProtocol, TheQueueListsEachMessageWithWhatIsLeft) {
    // now is an hour past the clock's epoch, so the expiry times built from it are real later
    // points.
    const auto now = MessageSchedule::Clock::time_point() + 1h;
    // Each entry is id, priority, life, expiry time (nullopt for none) and whether it is showing.
    // 1499ms+100us is 1.4991 s and is listed as for=1.5, and the 250ms left is listed as
    // expires=0.25.
    const std::vector<MessageSchedule::Queued> queue = {
        {"alarm", Priority::Alert, Life::For(1499ms + 100us), now + 10s, true},
        {"news", Priority::Info, Life::Times(2), std::nullopt, false},
        {"clock", Priority::Background, Life::UntilWithdrawn(), now + 250ms, false},
    };
    // The count comes first, then one entry per message separated by blanks, with the fields of an
    // entry joined by commas. UntilWithdrawn is listed as "forever", and "showing" is added only
    // where the flag is set.
    EXPECT_EQ(FormatQueue(queue, now),
              "3 alarm,alert,for=1.5,expires=10,showing news,info,repeat=2 "
              "clock,background,forever,expires=0.25");
    // An empty queue is just the count.
    EXPECT_EQ(FormatQueue({}, now), "0");
}

TEST(ServiceProtocol, DefaultSocketIsInTheRuntimeFolder) {
    // A trailing slash on the folder gives the same path, and an empty folder gives an empty path
    // rather than one at the root.
    EXPECT_EQ(DefaultServiceSocket("/run/user/1000"), "/run/user/1000/orvane/orvaned.sock");
    EXPECT_EQ(DefaultServiceSocket("/run/user/1000/"), "/run/user/1000/orvane/orvaned.sock");
    EXPECT_EQ(DefaultServiceSocket(""), "");

    // This process's, from its environment.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/42");
    EXPECT_EQ(UsersServiceSocket(), "/run/user/42/orvane/orvaned.sock");
    for (const std::optional<std::string> &none :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        runtime.Set(none);
        EXPECT_EQ(UsersServiceSocket(), "");
    }
}

// The é is in the built-in font and the snowman is not, so it draws as '?'. The expected frame
// comes from DrawText, the same call the command line uses.
TEST(PostSequence, TextContentIsDrawnAsTheCommandLineDrawsIt) {
    ProtocolError error;
    const std::optional<Sequence> text =
        PostSequence(Content(ContentKind::Text, "Caf\xC3\xA9\xE2\x98\x83!"), {}, error);
    ASSERT_TRUE(text);
    DotMatrixFrame expected;
    DrawText(expected, U"Caf\u00E9?!");
    EXPECT_EQ(text->Count(), 1u);
    EXPECT_EQ(text->At(0).frame, expected);

    PostRequest scroll = Content(ContentKind::Scroll, "Hello");
    scroll.scroll.columnsPerSecond = 25;
    // Scroll and pages posts give the same Sequence as ScrollingText and PagedText with the same
    // options. No frame lines are passed because none are needed.
    EXPECT_EQ(PostSequence(scroll, {}, error), ScrollingText(U"Hello", scroll.scroll));
    PostRequest pages = Content(ContentKind::Pages, "one two three");
    pages.holdMs = 700;
    EXPECT_EQ(PostSequence(pages, {}, error), PagedText(U"one two three", 700));
}

// Each limit is counted in characters as the user sees them. "e" plus a combining acute is three
// bytes but one character, so c.fits copies sit exactly at the limit and one more "x" is refused
// with too-long.
TEST(PostSequence, TooMuchTextIsRefused) {
    const struct {
        ContentKind kind;
        std::size_t fits;
    } cases[] = {{ContentKind::Text, kTextLength}, {ContentKind::Scroll, kMaxScrollLength}};
    for (const auto &c : cases) {
        ProtocolError error;
        // Counted as the user sees them: an accented letter is one.
        std::string fits;
        for (std::size_t i = 0; i < c.fits; ++i)
            fits += "e\xCC\x81";
        EXPECT_TRUE(PostSequence(Content(c.kind, fits), {}, error));
        EXPECT_FALSE(PostSequence(Content(c.kind, fits + "x"), {}, error));
        EXPECT_EQ(error.reason, "too-long");
    }
}

// The sequence is written as a sequence file and split at each newline into the lines a client
// would send after a frames post.
TEST(PostSequence, FramesAreTheLinesOfASequenceFile) {
    std::vector<TimedFrame> frames(3);
    DrawText(frames[0].frame, U"ONE");
    DrawText(frames[1].frame, U"TWO");
    frames[1].durationMs = 450;
    DrawText(frames[2].frame, U"THREE");
    const Sequence sequence(frames);
    std::vector<std::string> lines;
    const std::string file = FormatSequence(sequence);
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find('\n', start);
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
    }
    PostRequest post;
    post.kind = ContentKind::Frames;
    post.frameCount = 3;
    ProtocolError error;
    const std::optional<Sequence> read = PostSequence(post, lines, error);
    ASSERT_TRUE(read) << error.detail;
    EXPECT_TRUE(read->SameFrames(sequence));

    // One line alone is one frame, at the duration it states.
    post.frameCount = 1;
    // frames[1] keeps its stated 450ms when sent alone.
    const std::optional<Sequence> one = PostSequence(post, {lines[1]}, error);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->Count(), 1u);
    EXPECT_EQ(one->At(0), frames[1]);

    post.frameCount = 3;
    // An unreadable line, "loop" where a frame is due, and fewer lines than frameCount are each
    // refused as bad-frames.
    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{lines[0], "not a frame", lines[2]},
          std::vector<std::string>{lines[0], lines[1], "loop"},
          std::vector<std::string>{lines[0], lines[1]}}) {
        // The error is reset first, so the reason checked is the one from this call.
        error = {};
        EXPECT_FALSE(PostSequence(post, bad, error));
        EXPECT_EQ(error.reason, "bad-frames");
    }
}

} // namespace
