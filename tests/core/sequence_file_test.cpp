/*
 * Tests the sequence text format. FormatSequence and SaveSequence write it, DecodeSequence and
 * LoadSequence read it, and DecodePatternLine and LoadPattern read only a first line as a single
 * frame. A text whose second line is no frame loads as a one-frame pattern file over the current
 * frame. Otherwise lines load as frames up to the first that is not one, and that line's number
 * and reason come back in SequenceLoad. Further tests cover the frame limit, an endless source and
 * paths that cannot be opened, using helpers that build random sequences and lines that differ for
 * each step.
 */
#include "core/sequence_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/picture.h"
#include "tests/support/random_frames.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Half the frames at the default duration, the rest anywhere in range, the ends included.
Sequence RandomSequence(std::mt19937 &random) {
    // One to twelve frames, so both one-frame and many-frame texts occur.
    std::vector<TimedFrame> frames(1 + random() % 12);
    const int durations[] = {kMinDurationMs, kMaxDurationMs, 199, 201};
    for (TimedFrame &frame : frames) {
        frame.frame = RandomFrame(random);
        // Picks 0 to 3 take a fixed duration, pick 4 a random one, and picks 5 to 7 keep the
        // frame's default.
        const unsigned pick = random() % 8;
        if (pick < 4)
            frame.durationMs = durations[pick];
        else if (pick == 4)
            frame.durationMs = kMinDurationMs + static_cast<int>(random() % kMaxDurationMs);
    }
    return Sequence(frames);
}

// The text of a frame of codes k * step (even), and a different one for each step.
std::string Line(int step, const std::string &tail = "") {
    DotMatrixFrame frame;
    // Successive codes fill DecodeColumn's second index up to kColumns before its first index
    // advances, so k runs over every position of the frame.
    for (int k = 0; k < kColumnCodes; ++k)
        frame.DecodeColumn(k / kColumns, k % kColumns, static_cast<ColumnCode>(k * step * 2));
    return FormatPattern(frame) + tail;
}

std::string Lower(std::string text) {
    // Casting to unsigned char keeps std::tolower defined for bytes above 127.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

DotMatrixFrame FrameOfLine(int step) {
    DotMatrixFrame frame;
    // Passes the line through the one-frame reader, so the result is what a whole Line(step)
    // decodes to.
    DecodePatternLine(Line(step), frame);
    return frame;
}

TEST(SequenceFile, OneFrameAtTheDefaultDurationIsThePatternFile) {
    std::mt19937 random(3);
    const DotMatrixFrame frame = RandomFrame(random);
    Sequence sequence({TimedFrame{frame}});
    // A one-frame file never carries Loop.
    sequence.SetLoop(true);
    // One frame at the default duration formats as the bare pattern line, with no line feed and no
    // loop line.
    EXPECT_EQ(FormatSequence(sequence), FormatPattern(frame));
    EXPECT_EQ(FormatSequence(sequence).size(), 200u);

    sequence.SetCurrentDuration(1500);
    // A duration other than the default is written after a blank, with the ms unit.
    EXPECT_EQ(FormatSequence(sequence), FormatPattern(frame) + " 1500ms");

    Sequence two({TimedFrame{frame}, TimedFrame{AllLit(), 40}});
    // With more than one frame, each frame takes a line ending in LF, and only the frame off the
    // default duration carries its duration.
    EXPECT_EQ(FormatSequence(two),
              FormatPattern(frame) + "\n" + FormatPattern(AllLit()) + " 40ms\n");
    two.SetLoop(true);
    EXPECT_EQ(FormatSequence(two),
              FormatPattern(frame) + "\n" + FormatPattern(AllLit()) + " 40ms\nloop\n");

    const ScratchFolder folder;
    const std::string file = folder / "sequence.pat";
    ASSERT_EQ(SaveSequence(file, two), FileResult::Ok);
    // The saved file holds exactly the formatted text.
    EXPECT_EQ(ReadFile(file), FormatSequence(two));
}

// Any sequence saves and loads back, Loop and all, and the one-frame reader reads its frame 1.
// Every tenth goes through a file, the rest through the text alone (a file is synced to disk each
// time).
TEST(SequenceFile, RandomSequencesRoundTrip) {
    std::mt19937 random(11);
    const ScratchFolder folder;
    const std::string file = folder / "sequence.pat";
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Sequence saved = RandomSequence(random);
        saved.SetLoop(random() & 1);
        // Only rounds 0, 10, 20 and so on write to disk.
        const bool throughFile = round % 10 == 0;
        if (throughFile) {
            ASSERT_EQ(SaveSequence(file, saved), FileResult::Ok);
        }
        const std::string text = throughFile ? ReadFile(file) : FormatSequence(saved);

        Sequence loaded;
        const SequenceLoad load =
            throughFile ? LoadSequence(file, loaded) : DecodeSequence(text, loaded);
        EXPECT_EQ(load.result, FileResult::Ok);
        EXPECT_EQ(load.unreadLine, 0u) << load.reason;
        EXPECT_TRUE(loaded.SameFrames(saved)) << FormatSequence(loaded);
        // Loop survives only with more than one frame, since a one-frame text carries no loop
        // line.
        EXPECT_EQ(loaded.Loop(), saved.Count() > 1 && saved.Loop());
        EXPECT_EQ(loaded.Current(), 0u);

        // Because the frame starts all lit, the check passes only if the reader sets every dot of
        // frame 1 from the text.
        DotMatrixFrame first = AllLit();
        if (throughFile) {
            ASSERT_EQ(LoadPattern(file, first), FileResult::Ok);
        } else {
            // The one-frame reader returns how many column codes it read, and a full first line
            // yields all kColumnCodes.
            EXPECT_EQ(DecodePatternLine(text, first), kColumnCodes);
        }
        EXPECT_EQ(first, saved.At(0).frame) << Drawn(first);
    }
}

// A text whose second line is no frame is a pattern file: its first line, over the current frame,
// becomes the whole work, however many frames there were, and no line is reported.
TEST(SequenceFile, PatternFileReplacesTheWorkWithItsLineOverTheCurrentFrame) {
    std::string entryPerLine;
    for (int k = 0; k < kColumnCodes; ++k)
        entryPerLine += "0x80,\n";
    // Each case gives a text and the duration its single loaded frame must get. A valid duration
    // on the first line is kept, while an out-of-range, malformed or absent one gives
    // kDefaultDurationMs. In the bad-duration case the second line fails only on its own duration,
    // so the 300 from the first line stays.
    const struct {
        const char *name;
        std::string text;
        int durationMs;
    } cases[] = {
        {"three entries", "0x80,0x80,0x80,", kDefaultDurationMs},
        {"a whole line", Line(3), kDefaultDurationMs},
        {"a whole line and LF", Line(3, "\n"), kDefaultDurationMs},
        {"a whole line, CR LF and more", Line(3, "\r\n0x12,0x34,\nmore\n"), kDefaultDurationMs},
        {"an entry a line", entryPerLine, kDefaultDurationMs},
        {"0x, LF and more", "0x\n" + Line(2).substr(0, 150) + "\n" + Line(2), kDefaultDurationMs},
        {"a duration", Line(3, " 1200ms\r\n"), 1200},
        {"a duration out of range", Line(3, " 5ms"), kDefaultDurationMs},
        {"not a duration", Line(3, " soon"), kDefaultDurationMs},
        {"empty", "", kDefaultDurationMs},
        {"an empty second line", Line(1) + "\n\n" + Line(3), kDefaultDurationMs},
        {"a second line with a digit that is not one", Line(1) + "\n" + Line(2).replace(32, 1, "G"),
         kDefaultDurationMs},
        {"a second line with semicolons", Line(1) + "\n" + Line(2).replace(4, 1, ";"),
         kDefaultDurationMs},
        {"a second line with a bad duration", Line(1, " 300ms\n") + Line(2, " 9ms"), 300},
        {"a second line far too long", Line(1) + "\n" + Line(2, std::string(5000, ' ')),
         kDefaultDurationMs},
        {"a loop line after one frame", Line(1, "\nloop\n"), kDefaultDurationMs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Three frames with the all-lit one current and Loop on, so the test can see the work
        // shrink to one frame, lose Loop and keep the current frame's dots wherever the text gives
        // none.
        Sequence sequence({TimedFrame{}, TimedFrame{AllLit(), 333}, TimedFrame{}});
        sequence.GoTo(1);
        sequence.SetLoop(true);

        const SequenceLoad load = DecodeSequence(c.text, sequence);
        // No line is reported, even though the second line is unreadable.
        EXPECT_EQ(load.unreadLine, 0u) << load.reason;
        // Decoding the same text over an all-lit frame gives the expected result, since any dot
        // the first line does not give stays as the current frame had it.
        DotMatrixFrame expected = AllLit();
        DecodePatternLine(c.text, expected);
        ASSERT_EQ(sequence.Count(), 1u);
        EXPECT_EQ(sequence.CurrentFrame(), expected) << Drawn(sequence.CurrentFrame());
        EXPECT_EQ(sequence.CurrentDuration(), c.durationMs);
        EXPECT_FALSE(sequence.Loop());
    }
}

// A sequence: how many frames load, whether Loop is on, and which line is not read and why.
struct LinesCase {
    const char *name;
    std::string text;
    std::size_t frames;
    bool loop;
    // The 1-based number of the first line not read, or 0 when every line was read.
    std::size_t unreadLine;
    // Part of the message that explains why the line was not read; the test checks that it appears
    // in the reason.
    const char *reason;
};

// Two good frames, then text.
std::string TwoFramesThen(const std::string &text) {
    return Line(1) + "\n" + Line(2) + "\n" + text;
}

// The entry numbers in the reasons follow from five characters per entry, as in "0x80,": position
// 4 is the comma of entry 1, position 5 starts entry 2, position 32 lies in entry 7 (30 to 34) and
// position 102 lies in entry 21. The first line is taken as a frame however short or unreadable it
// is, as long as the second line is a frame. A line after the loop line is reported even when it
// is a valid frame.
const LinesCase kLinesCases[] = {
    {"every line a frame", Line(1) + "\n" + Line(2, " 10ms") + "\n" + Line(3, " 60000ms\n"), 3,
     false, 0, ""},
    {"no line feed at the end", Line(1) + "\n" + Line(2), 2, false, 0, ""},
    {"CR LF line ends", Line(1, "\r\n") + Line(2, " 300ms\r\n"), 2, false, 0, ""},
    {"lower-case digits", Line(1) + "\n" + Lower(Line(2, "\n")), 2, false, 0, ""},
    {"a short first line reads as the one-frame reader reads it", "0x80,\n" + Line(2), 2, false, 0,
     ""},
    {"a first line longer than the one-frame reader reads",
     Line(1, std::string(800, ' ')) + "\n" + Line(2), 2, false, 0, ""},
    {"a first line of nothing the reader can use", std::string(2000, 'x') + "\n" + Line(2), 2,
     false, 0, ""},
    {"loop", TwoFramesThen("loop\n"), 2, true, 0, ""},
    {"loop with CR LF", TwoFramesThen("loop\r\n"), 2, true, 0, ""},
    {"loop without a line feed at the end", TwoFramesThen("loop"), 2, true, 0, ""},
    {"a line after the loop line", TwoFramesThen("loop\n" + Line(3)), 2, true, 4,
     "the loop line before it ends the sequence"},
    {"empty line", TwoFramesThen("\n" + Line(3)), 2, false, 3, "it is empty"},
    {"short line", TwoFramesThen("0x00,0x00,\n"), 2, false, 3, "it ends before its 40th entry"},
    {"a digit that is not one", TwoFramesThen(Line(3).replace(32, 1, "G")), 2, false, 3,
     "entry 7 is not"},
    {"a semicolon for a comma", TwoFramesThen(Line(3).replace(4, 1, ";")), 2, false, 3,
     "entry 1 is not"},
    {"a blank after a comma", TwoFramesThen(Line(3).insert(5, " ")), 2, false, 3, "entry 2 is not"},
    {"a NUL byte", TwoFramesThen(Line(3).replace(102, 1, std::string(1, '\0'))), 2, false, 3,
     "entry 21 is not"},
    {"duration too short", TwoFramesThen(Line(3, " 9ms")), 2, false, 3, "is not a duration"},
    {"duration too long", TwoFramesThen(Line(3, " 60001ms")), 2, false, 3, "is not a duration"},
    {"duration without unit", TwoFramesThen(Line(3, " 500")), 2, false, 3, "is not a duration"},
    {"duration without blank", TwoFramesThen(Line(3, "500ms")), 2, false, 3, "is not a duration"},
    {"duration with sign", TwoFramesThen(Line(3, " +500ms")), 2, false, 3, "is not a duration"},
    {"duration then more", TwoFramesThen(Line(3, " 500ms 2")), 2, false, 3, "is not a duration"},
    {"huge duration", TwoFramesThen(Line(3, " 99999999999999999999ms")), 2, false, 3,
     "is not a duration"},
    {"line far too long", TwoFramesThen(Line(3, std::string(5000, ' ')) + "\n" + Line(4)), 2, false,
     3, "is not a duration"},
};

TEST(SequenceFile, LaterLinesLoadUpToTheFirstThatIsNoFrame) {
    for (const LinesCase &c : kLinesCases) {
        SCOPED_TRACE(c.name);
        // Four all-lit frames with the last one current and Loop opposite to the expected value,
        // so a load that left the count, the current frame or Loop alone would fail.
        Sequence sequence({TimedFrame{AllLit()}, TimedFrame{AllLit()}, TimedFrame{AllLit()},
                           TimedFrame{AllLit()}});
        sequence.GoTo(3);
        sequence.SetLoop(!c.loop);
        const SequenceLoad load = DecodeSequence(c.text, sequence);
        EXPECT_EQ(load.result, FileResult::Ok);
        EXPECT_EQ(load.unreadLine, c.unreadLine);
        EXPECT_NE(load.reason.find(c.reason), std::string::npos) << load.reason;
        ASSERT_EQ(sequence.Count(), c.frames);
        // Every load makes the first frame current.
        EXPECT_EQ(sequence.Current(), 0u);
        EXPECT_EQ(sequence.Loop(), c.loop);

        // Line 1 through the one-frame reader, into a dark frame.
        DotMatrixFrame first;
        // Frame 1 must equal what the one-frame reader puts into a dark frame, however short or
        // long its line is.
        DecodePatternLine(c.text, first);
        EXPECT_EQ(sequence.At(0).frame, first);
        for (std::size_t i = 1; i < c.frames; ++i)
            EXPECT_EQ(sequence.At(i).frame, FrameOfLine(static_cast<int>(i) + 1)) << i;
    }
}

TEST(SequenceFile, DurationsOfEachLine) {
    Sequence sequence;
    DecodeSequence(Line(1, " 10ms\n") + Line(2, "\n") + Line(3, " 60000ms\r\n") + Line(4),
                   sequence);
    ASSERT_EQ(sequence.Count(), 4u);
    const int expected[] = {10, kDefaultDurationMs, 60000, kDefaultDurationMs};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sequence.At(i).durationMs, expected[i]) << i;
}

TEST(SequenceFile, StopsAtTheFrameLimit) {
    std::string most;
    for (std::size_t i = 0; i < kMaxFrames; ++i)
        most += Line(1) + "\n";
    const ScratchFolder folder;
    const std::string file = folder / "sequence.pat";
    // kMaxFrames frames plus two more lines, so line kMaxFrames + 1 is the first one not read.
    WriteFile(file, most + Line(1) + "\n" + Line(1) + "\n");
    Sequence sequence;
    const SequenceLoad load = LoadSequence(file, sequence);
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_EQ(load.unreadLine, kMaxFrames + 1);
    // The message gives the line number, states the limit and says that the earlier frames were
    // kept.
    EXPECT_EQ(UnreadLineMessage(load), "Line 10001 was not read: a sequence holds at most 10000 "
                                       "frames. The frames before it were loaded.");

    // The loop line of the longest sequence is read, and so is a line after it.
    WriteFile(file, most + "loop\n" + Line(1));
    // The loop line at kMaxFrames + 1 is still read although the frame limit is reached, and the
    // frame line after it, at kMaxFrames + 2, is reported.
    const SequenceLoad looped = LoadSequence(file, sequence);
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_TRUE(sequence.Loop());
    EXPECT_EQ(looped.unreadLine, kMaxFrames + 2);
}

TEST(SequenceFile, EndlessFileIsReadOnlyToItsBound) {
    // Frame 0, which is all lit, is current, so the pattern file decodes over it.
    Sequence sequence({TimedFrame{AllLit()}, TimedFrame{}});
    // One line with no line feed, a pattern file: a NUL at the first digit changes no dot of the
    // frame shown.
    EXPECT_EQ(LoadSequence("/dev/zero", sequence).result, FileResult::Ok);
    // The result is one all-lit frame at the default duration, with the second frame gone.
    EXPECT_EQ(sequence, Sequence({TimedFrame{AllLit()}}));
}

TEST(SequenceFile, FileThatCannotBeOpenedLeavesTheSequence) {
    std::mt19937 random(4);
    const Sequence before = RandomSequence(random);
    for (const std::string &path :
         {::testing::TempDir() + "orvane-no-such-file", ::testing::TempDir(), std::string()}) {
        SCOPED_TRACE(path);
        // A missing file, a directory and an empty path must each report OpenFailed and leave the
        // copy equal to before.
        Sequence sequence = before;
        EXPECT_EQ(LoadSequence(path, sequence).result, FileResult::OpenFailed);
        EXPECT_EQ(sequence, before);
    }
}

} // namespace
