/*
 * Reads and writes sequence files line by line. FormatSequence writes each frame with
 * FormatPattern and an optional duration suffix. DecodeSequence decides from the second line
 * whether the text is a sequence or a single pattern, then walks the lines with LineOf and Body.
 * It checks each later line with FrameFault before FrameOf decodes it. Reading stops at the first
 * fault and keeps the frames before it, and the SequenceLoad result holds the line number and the
 * reason.
 */
#include "core/sequence_file.h"

#include "core/hex_digit.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Each of the kColumnCodes entries takes five characters: 0, x, two hexadecimal digits and a
// comma.
constexpr std::size_t kFrameText = 5 * kColumnCodes;
constexpr std::string_view kLoopLine = "loop";

// The first line of text up to and including its line feed, however long.
std::string_view LineOf(std::string_view text) {
    const auto feed = text.find('\n');
    // A last line without a line feed comes back whole, so a caller that removes its size reaches
    // an empty rest.
    return feed == std::string_view::npos ? text : text.substr(0, feed + 1);
}

// The line without its line feed and a carriage return before it.
std::string_view Body(std::string_view line) {
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The duration a line's text after its 40 entries states: " <milliseconds>ms" in range, or nothing.
std::optional<int> DurationOf(std::string_view body) {
    if (body.size() <= kFrameText)
        return std::nullopt;
    std::string_view rest = body.substr(kFrameText);
    // A suffix needs at least a blank, one digit and ms: " 5ms" is four characters.
    if (rest.size() < 4 || rest.front() != ' ' || !rest.ends_with("ms"))
        return std::nullopt;
    // This drops the leading blank and the trailing ms, so " 500ms" leaves "500".
    rest = rest.substr(1, rest.size() - 3);
    int ms = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), ms);
    // from_chars must consume the whole rest, so " 5x0ms" fails. Values out of range are rejected
    // here, not clamped.
    if (error != std::errc() || end != rest.data() + rest.size() || ms < kMinDurationMs ||
        ms > kMaxDurationMs)
        return std::nullopt;
    return ms;
}

// Why a later line is not a frame as FormatSequence writes it, or nothing when it is one.
std::optional<std::string> FrameFault(std::string_view body) {
    if (body.empty())
        return "it is empty";
    if (body.size() < kFrameText)
        return "it ends before its 40th entry";
    // Only the first kColumnCodes entries are checked here; anything after them has to be a
    // duration.
    for (std::size_t k = 0; k < kColumnCodes; ++k) {
        const std::string_view entry = body.substr(5 * k, 5);
        if (entry[0] != '0' || entry[1] != 'x' || HexDigitValue(entry[2]) < 0 ||
            HexDigitValue(entry[3]) < 0 || entry[4] != ',')
            return "entry " + std::to_string(k + 1) +
                   " is not 0x, two hexadecimal digits and a comma";
    }
    if (body.size() > kFrameText && !DurationOf(body))
        return "what follows its 40 entries is not a duration from " +
               std::to_string(kMinDurationMs) + " to " + std::to_string(kMaxDurationMs) +
               " ms such as \" 500ms\"";
    return std::nullopt;
}

TimedFrame FrameOf(std::string_view line) {
    TimedFrame frame;
    DecodePatternLine(line, frame.frame);
    // A line with no duration suffix, or with one out of range, takes the default duration.
    frame.durationMs = DurationOf(Body(line)).value_or(kDefaultDurationMs);
    return frame;
}

} // namespace

std::string FormatSequence(const Sequence &sequence) {
    std::string text;
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        text += FormatPattern(sequence.At(i).frame);
        // Only durations other than the default are written, so a one-frame sequence at the
        // default duration gives exactly the pattern text.
        if (const int ms = sequence.At(i).durationMs; ms != kDefaultDurationMs) {
            // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on " " + std::string.
            text += ' ';
            text += std::to_string(ms);
            text += "ms";
        }
        // A single frame gets no line feed, so the result reads back as a pattern file.
        if (sequence.Count() > 1)
            text += '\n';
    }
    // The loop setting is not written for one frame, because a pattern file has no loop line.
    if (sequence.Count() > 1 && sequence.Loop()) {
        text += kLoopLine;
        text += '\n';
    }
    return text;
}

FileOutcome SaveSequence(const std::string &path, const Sequence &sequence) {
    return WriteFileReplacing(path, FormatSequence(sequence));
}

SequenceLoad DecodeSequence(std::string_view text, Sequence &sequence) {
    const std::string_view first = LineOf(text);
    std::string_view rest = text.substr(first.size());
    // A second line that is only "loop" also fails FrameFault, so a single frame followed by a
    // loop line is read as a pattern file.
    if (rest.empty() || FrameFault(Body(LineOf(rest)))) {
        // A pattern file: the one-frame reader's first line, over the frame shown.
        const std::string_view line = FirstPatternLine(text);
        DotMatrixFrame shown = sequence.CurrentFrame();
        DecodePatternLine(line, shown);
        sequence = Sequence({{shown, DurationOf(Body(line)).value_or(kDefaultDurationMs)}});
        return {};
    }

    SequenceLoad load;
    std::vector<TimedFrame> frames{FrameOf(first)};
    bool loop = false;
    for (std::size_t number = 2; !rest.empty(); ++number) {
        const std::string_view line = LineOf(rest);
        rest.remove_prefix(line.size());
        std::optional<std::string> fault;
        if (loop) {
            fault = "the loop line before it ends the sequence";
        } else if (Body(line) == kLoopLine) {
            loop = true;
            continue;
        } else {
            fault = FrameFault(Body(line));
        }
        // At this point frames already holds kMaxFrames, so this line would be one too many. The
        // check comes after the loop-line test, so a loop line right after frame kMaxFrames is
        // still read.
        if (!fault && frames.size() == kMaxFrames)
            fault = "a sequence holds at most " + std::to_string(kMaxFrames) + " frames";
        if (fault) {
            load.unreadLine = number;
            load.reason = std::move(*fault);
            break;
        }
        frames.push_back(FrameOf(line));
    }
    sequence = Sequence(std::move(frames));
    sequence.SetLoop(loop);
    return load;
}

FileOutcome ReadSequenceText(const std::string &path, std::string &text) {
    // kMaxFrames + 2 lines is enough for every frame, the loop line and one line more, which is
    // then reported as not read.
    return ReadPatternText(path, kMaxFrames + 2, kSequenceTextLimit, text);
}

SequenceLoad LoadSequence(const std::string &path, Sequence &sequence) {
    std::string text;
    const FileOutcome read = ReadSequenceText(path, text);
    // On a failed read the sequence is left untouched and unreadLine stays 0.
    if (read != FileResult::Ok)
        return {read, 0, {}};
    return DecodeSequence(text, sequence);
}

std::string UnreadLineMessage(const SequenceLoad &load) {
    return "Line " + std::to_string(load.unreadLine) + " was not read: " + load.reason +
           ". The frames before it were loaded.";
}
