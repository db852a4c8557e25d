#include "core/sequence_file.h"
#include "picture.h"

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

// A file of the test's own, removed at the end.
class ScratchFile {
public:
    ScratchFile()
        : m_path(::testing::TempDir() + "orvane-sequence-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
    ~ScratchFile() { std::remove(m_path.c_str()); }
    const std::string &Path() const { return m_path; }
    void Write(const std::string &bytes) const {
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string Read() const {
        std::ostringstream bytes;
        bytes << std::ifstream(m_path, std::ios::binary).rdbuf();
        return bytes.str();
    }

private:
    std::string m_path;
};

DotMatrixFrame RandomFrame(std::mt19937 &random) {
    DotMatrixFrame frame;
    for (int index = 0; index < kDots; ++index)
        if (random() & 1)
            frame.Toggle(index / 35, index % 35 / kColumns, index % kColumns);
    return frame;
}

// Half the frames at the default duration, the rest anywhere in range, the ends included.
Sequence RandomSequence(std::mt19937 &random) {
    std::vector<TimedFrame> frames(1 + random() % 12);
    const int durations[] = {kMinDurationMs, kMaxDurationMs, 199, 201};
    for (TimedFrame &frame : frames) {
        frame.frame = RandomFrame(random);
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
    for (int k = 0; k < kColumnCodes; ++k)
        frame.DecodeColumn(k / kColumns, k % kColumns, static_cast<ColumnCode>(k * step * 2));
    return FormatPattern(frame) + tail;
}

std::string Lower(std::string text) {
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

DotMatrixFrame FrameOfLine(int step) {
    DotMatrixFrame frame;
    DecodePatternLine(Line(step), frame);
    return frame;
}

TEST(SequenceFile, OneFrameAtTheDefaultDurationIsThePatternFile) {
    std::mt19937 random(3);
    const DotMatrixFrame frame = RandomFrame(random);
    Sequence sequence({TimedFrame{frame}});
    EXPECT_EQ(FormatSequence(sequence), FormatPattern(frame));
    EXPECT_EQ(FormatSequence(sequence).size(), 200u);

    sequence.SetCurrentDuration(1500);
    EXPECT_EQ(FormatSequence(sequence), FormatPattern(frame) + " 1500ms");

    Sequence two({TimedFrame{frame}, TimedFrame{AllLit(), 40}});
    EXPECT_EQ(FormatSequence(two),
              FormatPattern(frame) + "\n" + FormatPattern(AllLit()) + " 40ms\n");

    ScratchFile file;
    ASSERT_EQ(SaveSequence(file.Path(), two), PatternFileResult::Ok);
    EXPECT_EQ(file.Read(), FormatSequence(two));
}

// Any sequence saves and loads back, and the one-frame reader reads its frame 1. Every tenth
// goes through a file, the rest through the text alone (a file is synced to disk each time).
TEST(SequenceFile, RandomSequencesRoundTrip) {
    std::mt19937 random(11);
    ScratchFile file;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const Sequence saved = RandomSequence(random);
        const bool throughFile = round % 10 == 0;
        if (throughFile) {
            ASSERT_EQ(SaveSequence(file.Path(), saved), PatternFileResult::Ok);
        }
        const std::string text = throughFile ? file.Read() : FormatSequence(saved);

        Sequence loaded;
        const SequenceLoad load =
            throughFile ? LoadSequence(file.Path(), loaded) : DecodeSequence(text, loaded);
        EXPECT_EQ(load.result, PatternFileResult::Ok);
        EXPECT_EQ(load.unreadLine, 0u) << load.reason;
        EXPECT_TRUE(loaded.SameFrames(saved)) << FormatSequence(loaded);
        EXPECT_EQ(loaded.Current(), 0u);

        DotMatrixFrame first = AllLit();
        if (throughFile) {
            ASSERT_EQ(LoadPattern(file.Path(), first), PatternFileResult::Ok);
        } else {
            EXPECT_EQ(DecodePatternLine(text, first), kColumnCodes);
        }
        EXPECT_EQ(first, saved.At(0).frame) << Drawn(first);
    }
}

TEST(SequenceFile, OneLineChangesOnlyTheCurrentFrameAsLoadPatternDoes) {
    const struct {
        const char *name;
        std::string text;
        int durationMs;
    } cases[] = {
        {"three entries", "0x80,0x80,0x80,", 333},
        {"a whole line", Line(3), 333},
        {"a whole line and LF", Line(3, "\n"), 333},
        {"a duration", Line(3, " 1200ms\r\n"), 1200},
        {"a duration out of range", Line(3, " 5ms"), 333},
        {"not a duration", Line(3, " soon"), 333},
        {"empty", "", 333},
        {"a line too long for the reader", std::string(2000, 'x') + "\n" + Line(2), 333},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sequence sequence({TimedFrame{}, TimedFrame{AllLit(), 333}, TimedFrame{}});
        sequence.GoTo(1);
        sequence.SetLoop(true);
        const Sequence before = sequence;

        const SequenceLoad load = DecodeSequence(c.text, sequence);
        EXPECT_EQ(load.unreadLine, 0u);
        DotMatrixFrame expected = AllLit();
        DecodePatternLine(c.text, expected);
        EXPECT_EQ(sequence.CurrentFrame(), expected) << Drawn(sequence.CurrentFrame());
        EXPECT_EQ(sequence.CurrentDuration(), c.durationMs);
        EXPECT_EQ(sequence.Count(), 3u);
        EXPECT_EQ(sequence.Current(), 1u);
        EXPECT_TRUE(sequence.Loop());
        EXPECT_EQ(sequence.At(0), before.At(0));
        EXPECT_EQ(sequence.At(2), before.At(2));
    }
}

// Multi-line text: how many frames load, and which line is not read and why.
struct LinesCase {
    const char *name;
    std::string text;
    std::size_t frames;
    std::size_t unreadLine;
    const char *reason;
};

const LinesCase kLinesCases[] = {
    {"every line a frame", Line(1) + "\n" + Line(2, " 10ms") + "\n" + Line(3, " 60000ms\n"), 3, 0,
     ""},
    {"no line feed at the end", Line(1) + "\n" + Line(2), 2, 0, ""},
    {"CR LF line ends", Line(1, "\r\n") + Line(2, " 300ms\r\n"), 2, 0, ""},
    {"lower-case digits", Line(1) + "\n" + Lower(Line(2, "\n")), 2, 0, ""},
    {"a short first line reads as the one-frame reader reads it", "0x80,\n" + Line(2), 2, 0, ""},
    {"empty line", Line(1) + "\n\n" + Line(3), 1, 2, "it is empty"},
    {"short line", Line(1) + "\n" + Line(2) + "\n0x00,0x00,\n", 2, 3,
     "it ends before its 40th entry"},
    {"a digit that is not one", Line(1) + "\n" + Line(2).replace(32, 1, "G"), 1, 2,
     "entry 7 is not"},
    {"a semicolon for a comma", Line(1) + "\n" + Line(2).replace(4, 1, ";"), 1, 2,
     "entry 1 is not"},
    {"a blank after a comma", Line(1) + "\n" + Line(2).insert(5, " "), 1, 2, "entry 2 is not"},
    {"a NUL byte", Line(1) + "\n" + Line(2).replace(102, 1, std::string(1, '\0')), 1, 2,
     "entry 21 is not"},
    {"duration too short", Line(1) + "\n" + Line(2, " 9ms"), 1, 2, "is not a duration"},
    {"duration too long", Line(1) + "\n" + Line(2, " 60001ms"), 1, 2, "is not a duration"},
    {"duration without unit", Line(1) + "\n" + Line(2, " 500"), 1, 2, "is not a duration"},
    {"duration without blank", Line(1) + "\n" + Line(2, "500ms"), 1, 2, "is not a duration"},
    {"duration with sign", Line(1) + "\n" + Line(2, " +500ms"), 1, 2, "is not a duration"},
    {"duration then more", Line(1) + "\n" + Line(2, " 500ms 2"), 1, 2, "is not a duration"},
    {"huge duration", Line(1) + "\n" + Line(2, " 99999999999999999999ms"), 1, 2,
     "is not a duration"},
    {"line far too long", Line(1) + "\n" + Line(2, std::string(5000, ' ')) + "\n" + Line(3), 1, 2,
     "is not a duration"},
};

TEST(SequenceFile, LaterLinesLoadUpToTheFirstThatIsNoFrame) {
    for (const LinesCase &c : kLinesCases) {
        SCOPED_TRACE(c.name);
        Sequence sequence({TimedFrame{AllLit()}, TimedFrame{AllLit()}, TimedFrame{AllLit()},
                           TimedFrame{AllLit()}});
        sequence.GoTo(3);
        sequence.SetLoop(true);
        const SequenceLoad load = DecodeSequence(c.text, sequence);
        EXPECT_EQ(load.result, PatternFileResult::Ok);
        EXPECT_EQ(load.unreadLine, c.unreadLine);
        EXPECT_NE(load.reason.find(c.reason), std::string::npos) << load.reason;
        ASSERT_EQ(sequence.Count(), c.frames);
        EXPECT_EQ(sequence.Current(), 0u);
        EXPECT_TRUE(sequence.Loop());

        // Line 1 through the one-frame reader, into a dark frame.
        DotMatrixFrame first;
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
    std::string text;
    for (std::size_t i = 0; i < kMaxFrames + 3; ++i)
        text += Line(1) + "\n";
    ScratchFile file;
    file.Write(text);
    Sequence sequence;
    const SequenceLoad load = LoadSequence(file.Path(), sequence);
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_EQ(load.unreadLine, kMaxFrames + 1);
    EXPECT_EQ(UnreadLineMessage(load), "Line 10001 was not read: a sequence holds at most 10000 "
                                       "frames. The frames before it were loaded.");
}

TEST(SequenceFile, EndlessFileIsReadOnlyToItsBound) {
    Sequence sequence({TimedFrame{AllLit()}, TimedFrame{AllLit()}});
    const Sequence before = sequence;
    // One line with no line feed, so the one-frame reader's reading holds: a NUL at the first
    // digit changes nothing.
    EXPECT_EQ(LoadSequence("/dev/zero", sequence).result, PatternFileResult::Ok);
    EXPECT_EQ(sequence, before);
}

TEST(SequenceFile, FileThatCannotBeOpenedLeavesTheSequence) {
    std::mt19937 random(4);
    const Sequence before = RandomSequence(random);
    for (const std::string &path :
         {::testing::TempDir() + "orvane-no-such-file", ::testing::TempDir(), std::string()}) {
        SCOPED_TRACE(path);
        Sequence sequence = before;
        EXPECT_EQ(LoadSequence(path, sequence).result, PatternFileResult::OpenFailed);
        EXPECT_EQ(sequence, before);
    }
}

} // namespace
