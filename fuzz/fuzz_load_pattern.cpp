// Feeds arbitrary file contents to the pattern reader's decoding step and to the sequence file
// reader. ASan catches any read outside the input (libFuzzer hands over a buffer of exactly its
// size); the checks below catch a dot outside 0/1, a column changed past the entries decoded, a
// count the line cannot hold, a pattern file that does not read as the one-frame reader reads it,
// a sequence whose first frame is not what that reader reads, an unread line other than the one
// after the frames kept (and the loop line), and a sequence that does not save and load back.
#include "core/pattern_file.h"
#include "core/sequence_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

DotMatrixFrame AllLit() {
    DotMatrixFrame frame;
    for (int k = 0; k < kColumnCodes; ++k)
        frame.DecodeColumn(k / kColumns, k % kColumns, 0xFE);
    return frame;
}

void Check(bool holds) {
    if (!holds)
        std::abort();
}

void CheckPatternLine(std::string_view text) {
    DotMatrixFrame frame = AllLit();
    const int entries = DecodePatternLine(text, frame);

    // Entry k needs its first digit at byte 5k + 2.
    const std::size_t most = text.size() < 3 ? 0 : (text.size() - 3) / 5 + 1;
    Check(entries >= 0 && entries <= kColumnCodes && static_cast<std::size_t>(entries) <= most);
    for (int index = 0; index < kDots; ++index)
        Check(frame.DotAt(index) == 0 || frame.DotAt(index) == 1);
    for (int k = entries; k < kColumnCodes; ++k)
        Check(frame.EncodeColumn(k / kColumns, k % kColumns) == 0xFE);

    // Whatever was loaded saves and loads back unchanged.
    DotMatrixFrame again;
    Check(DecodePatternLine(FormatPattern(frame), again) == kColumnCodes && again == frame);
}

void CheckSequence(std::string_view text) {
    // Loaded over three lit frames, the middle one current and loop on.
    Sequence sequence(
        {TimedFrame{AllLit(), 10}, TimedFrame{AllLit(), 20}, TimedFrame{AllLit(), 30}});
    sequence.GoTo(1);
    sequence.SetLoop(true);
    const SequenceLoad load = DecodeSequence(text, sequence);

    Check(load.result == FileResult::Ok);
    Check(sequence.Count() >= 1 && sequence.Count() <= kMaxFrames);
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        const int ms = sequence.At(i).durationMs;
        Check(ms >= kMinDurationMs && ms <= kMaxDurationMs);
    }
    if (sequence.Count() == 1) {
        // A pattern file: its line over the frame that was current, which is all that is left.
        DotMatrixFrame expected = AllLit();
        DecodePatternLine(text, expected);
        Check(load.unreadLine == 0 && !sequence.Loop() && sequence.CurrentFrame() == expected);
    } else {
        // A sequence, whose second line is a frame: its first line ends with a line feed.
        DotMatrixFrame expected;
        DecodePatternLine(text, expected);
        Check(sequence.At(0).frame == expected && sequence.Current() == 0);
        Check(text.find('\n') != std::string_view::npos);
        Check(load.unreadLine == 0 ||
              load.unreadLine == sequence.Count() + (sequence.Loop() ? 2 : 1));
        Check(load.unreadLine == 0 || !load.reason.empty());
        // No more frames than lines.
        Check(sequence.Count() <=
              static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    }

    // Whatever was loaded saves and loads back unchanged.
    Sequence again;
    Check(DecodeSequence(FormatSequence(sequence), again).unreadLine == 0);
    Check(again.SameFrames(sequence) && (sequence.Count() == 1 || again.Loop() == sequence.Loop()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CheckPatternLine(text);
    CheckSequence(text);
    return 0;
}
