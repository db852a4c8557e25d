/*
 * Writes the service's saved queue as line-based text and reads it back. FormatSavedSchedule
 * writes, in order, the header, the save time, the idle sequence and each message, then the clock
 * formats. Each sequence's frames follow its own record line as sequence-file lines.
 * ParseSavedSchedule walks the lines in the same order with Lines, Words and Whole, and the frame
 * count on each record line tells ReadFrames how many of the following lines belong to it. The
 * first line or number it cannot read rejects the whole text.
 */
#include "core/schedule_state.h"

#include "core/sequence_file.h"
#include "core/service_protocol.h"

#include <charconv>
#include <vector>

namespace {

using Clock = MessageSchedule::Clock;
using Life = MessageSchedule::Life;

constexpr std::string_view kHeader = "orvaned-state 1";

// Durations are written as raw tick counts of Clock::duration, and Duration reads them back in the
// same unit.
std::string Ns(Clock::duration d) { return std::to_string(d.count()); }

// The sequence's frames as lines, loop off (the schedule repeats every message anyway).
std::string FrameLines(Sequence sequence) {
    // The sequence is taken by value, so turning its loop off does not change the caller's
    // sequence.
    sequence.SetLoop(false);
    std::string text = FormatSequence(sequence);
    // The line feed after the last frame lets the next record start on a line of its own.
    if (text.back() != '\n')
        text += '\n';
    return text;
}

std::string LifeText(const Life &life) {
    switch (life.kind) {
    case Life::Kind::Passes:
        // ParseLife reads exactly these three forms back.
        return "repeat=" + std::to_string(life.passes);
    case Life::Kind::Time:
        return "for=" + Ns(life.time);
    case Life::Kind::UntilWithdrawn:
        break;
    }
    return "forever";
}

// Reads the text a line at a time.
class Lines {
public:
    explicit Lines(std::string_view text) : m_rest(text) {}
    std::optional<std::string_view> Next() {
        if (m_rest.empty())
            return std::nullopt;
        // A last line with no line feed gives nothing and stays unread, so a text cut mid-line
        // fails to parse.
        const std::size_t end = m_rest.find('\n');
        if (end == std::string_view::npos)
            return std::nullopt;
        const std::string_view line = m_rest.substr(0, end);
        m_rest.remove_prefix(end + 1);
        return line;
    }
    bool AtEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// The line is split at every single blank: "a  b" gives "a", "", "b", and the empty word then
// fails Whole; a trailing blank adds no word.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    while (!line.empty()) {
        const std::size_t blank = line.find(' ');
        words.push_back(line.substr(0, blank));
        if (blank == std::string_view::npos)
            break;
        line.remove_prefix(blank + 1);
    }
    return words;
}

template <typename Number> std::optional<Number> Whole(std::string_view text) {
    Number n{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be the number, with no blanks or '+'. An out-of-range value is an error,
    // and for a signed Number such as Clock::rep a leading '-' is accepted.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

std::optional<Clock::duration> Duration(std::string_view text) {
    const auto n = Whole<Clock::rep>(text);
    if (!n)
        return std::nullopt;
    return Clock::duration(*n);
}

std::optional<Life> ParseLife(std::string_view text) {
    if (text == "forever")
        return Life::UntilWithdrawn();
    if (text.starts_with("repeat="))
        if (const auto n = Whole<std::uint64_t>(text.substr(7)))
            return Life::Times(*n);
    if (text.starts_with("for="))
        if (const auto d = Duration(text.substr(4)))
            return Life::For(*d);
    return std::nullopt;
}

// COUNT frame lines read as the sequence file reads them.
std::optional<Sequence> ReadFrames(Lines &lines, std::string_view count) {
    const auto n = Whole<std::size_t>(count);
    // A count of zero or one above kMaxFrames is refused before any line is consumed.
    if (!n || *n == 0 || *n > kMaxFrames)
        return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < *n; ++i) {
        const auto line = lines.Next();
        if (!line)
            return std::nullopt;
        // The frame lines are rebuilt into one text, each with its line feed, for DecodeSequence.
        text.append(*line);
        text += '\n';
    }
    // A single frame is handed over without its final line feed.
    if (*n == 1)
        text.pop_back();
    Sequence sequence;
    const SequenceLoad load = DecodeSequence(text, sequence);
    // Any unread line, or a decoded frame count that differs from COUNT, rejects the record.
    if (load.unreadLine != 0 || sequence.Count() != *n)
        return std::nullopt;
    return sequence;
}

} // namespace

std::string FormatSavedSchedule(const SavedSchedule &saved) {
    const MessageSchedule::State &state = saved.state;
    std::string text = std::string(kHeader) + "\n";
    // Only whole milliseconds are kept, so a time with a finer part parses back to a slightly
    // earlier time.
    text += "saved " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                               saved.savedAt.time_since_epoch())
                               .count()) +
            "\n";
    text += "idle " + std::to_string(state.idleFrame) + " " + Ns(state.idleIntoFrame) + " " +
            std::to_string(state.idle.Count()) + "\n" + FrameLines(state.idle);
    for (const MessageSchedule::Saved &m : state.messages)
        text += "message " + m.id + " " + std::string(PriorityName(m.priority)) + " " +
                LifeText(m.remaining) + " " + (m.expiresIn ? Ns(*m.expiresIn) : "-") + " " +
                (m.inTurn ? "1" : "0") + " " + std::to_string(m.frame) + " " + Ns(m.intoFrame) +
                " " + Ns(m.turnShown) + " " + std::to_string(m.sequence.Count()) + "\n" +
                FrameLines(m.sequence);
    // Clocks come after all messages; a format may hold blanks, since the parser splits only at
    // the first blank.
    for (const auto &[id, format] : saved.clocks)
        text += "clock " + id + " " + format + "\n";
    return text;
}

std::optional<SavedSchedule> ParseSavedSchedule(std::string_view text) {
    Lines lines(text);
    // A missing first line compares unequal too, so an empty text is refused.
    if (lines.Next() != kHeader)
        return std::nullopt;
    SavedSchedule saved;
    const auto savedLine = lines.Next();
    if (!savedLine || !savedLine->starts_with("saved "))
        return std::nullopt;
    const auto ms = Whole<std::int64_t>(savedLine->substr(6));
    if (!ms)
        return std::nullopt;
    saved.savedAt = std::chrono::system_clock::time_point(std::chrono::milliseconds(*ms));

    const auto idleLine = lines.Next();
    if (!idleLine)
        return std::nullopt;
    const std::vector<std::string_view> idle = Words(*idleLine);
    if (idle.size() != 4 || idle[0] != "idle")
        return std::nullopt;
    const auto idleFrame = Whole<std::size_t>(idle[1]);
    const auto idleInto = Duration(idle[2]);
    // ReadFrames consumes the idle frames before the other fields are checked, but any failure
    // rejects the whole text.
    std::optional<Sequence> idleFrames = ReadFrames(lines, idle[3]);
    if (!idleFrame || !idleInto || !idleFrames)
        return std::nullopt;
    saved.state.idle = std::move(*idleFrames);
    saved.state.idleFrame = *idleFrame;
    saved.state.idleIntoFrame = *idleInto;

    // After the idle record, message and clock lines may come in any order; a line of any other
    // form rejects the text.
    while (!lines.AtEnd()) {
        const auto line = lines.Next();
        if (!line)
            return std::nullopt;
        if (line->starts_with("clock ")) {
            const std::string_view rest = line->substr(6);
            const std::size_t blank = rest.find(' ');
            if (blank == std::string_view::npos || !ValidMessageId(rest.substr(0, blank)))
                return std::nullopt;
            // emplace keeps the first format if a clock id appears twice.
            saved.clocks.emplace(rest.substr(0, blank), rest.substr(blank + 1));
            continue;
        }
        const std::vector<std::string_view> w = Words(*line);
        if (w.size() != 10 || w[0] != "message")
            return std::nullopt;
        MessageSchedule::Saved m;
        m.id = w[1];
        const auto priority = ParsePriority(w[2]);
        const auto life = ParseLife(w[3]);
        const auto frame = Whole<std::size_t>(w[6]);
        const auto into = Duration(w[7]);
        const auto shown = Duration(w[8]);
        std::optional<Sequence> frames = ReadFrames(lines, w[9]);
        if (!priority || !life || !frame || !into || !shown || !frames ||
            (w[5] != "0" && w[5] != "1"))
            return std::nullopt;
        // "-" means no expiry; anything else must read as a duration.
        if (w[4] != "-") {
            m.expiresIn = Duration(w[4]);
            if (!m.expiresIn)
                return std::nullopt;
        }
        m.priority = *priority;
        m.remaining = *life;
        // w[5] has already been checked to be "0" or "1".
        m.inTurn = w[5] == "1";
        m.frame = *frame;
        m.intoFrame = *into;
        m.turnShown = *shown;
        m.sequence = std::move(*frames);
        saved.state.messages.push_back(std::move(m));
    }
    return saved;
}
