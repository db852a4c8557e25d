/*
 * Tests Sequence, an ordered list of timed frames with a current index and a Loop flag. Helpers
 * mark each frame with a number n and give it 100 * n ms, so Order prints a compact picture of the
 * order, the current frame and any duration that moved off its mark. Table-driven cases check
 * single frame operations through Apply and operations on a set of indices. Each operation returns
 * whether it changed anything, a refused one must leave a sequence equal to its copy, and Loop
 * must survive. Other tests cover the frame limit, duration clamping, Insert, GoTo and SameFrames
 * against ==.
 */
#include "core/sequence.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A frame told apart by n: the top row of cell 0 spells n in binary.
DotMatrixFrame Marked(int n) {
    DotMatrixFrame frame;
    // Column c lights when bit c of n is set: n = 5 lights columns 0 and 2, so n must fit in
    // kColumns bits.
    for (int column = 0; column < kColumns; ++column)
        frame.Set(0, 0, column, (n >> column) & 1);
    return frame;
}

// Frames marked 1..count, frame k lasting 100 * k ms, so order and durations both show.
Sequence Numbered(int count, std::size_t current) {
    std::vector<TimedFrame> frames;
    // Frame n lasts 100 * n ms, so frame 3 lasts 300.
    for (int n = 1; n <= count; ++n)
        frames.push_back({Marked(n), 100 * n});
    Sequence sequence(frames);
    sequence.GoTo(current);
    return sequence;
}

// The marks in order, the current one in brackets: "1 [2] 3".
std::string Order(const Sequence &sequence) {
    std::string text;
    for (std::size_t i = 0; i < sequence.Count(); ++i) {
        int n = 0;
        for (int column = 0; column < kColumns; ++column)
            n |= sequence.At(i).frame.Dot(0, 0, column) << column;
        const std::string mark =
            n == 0 ? "_" : std::to_string(n) + (sequence.At(i).durationMs == 100 * n ? "" : "?");
        text += (i > 0 ? " " : "") + (i == sequence.Current() ? "[" + mark + "]" : mark);
    }
    return text;
}

TEST(Sequence, StartsAsOneDarkFrameAtTheDefaultDuration) {
    const Sequence sequence;
    EXPECT_EQ(sequence.Count(), 1u);
    EXPECT_EQ(sequence.Current(), 0u);
    EXPECT_EQ(sequence.CurrentFrame(), DotMatrixFrame{});
    // 200 is the default duration.
    EXPECT_EQ(sequence.CurrentDuration(), 200);
    EXPECT_FALSE(sequence.Loop());
    // An empty vector gives the same single dark frame as the default constructor.
    EXPECT_EQ(Sequence(std::vector<TimedFrame>{}), sequence);
}

struct OperationCase {
    const char *name;
    int count;
    std::size_t current;
    FrameOperation operation;
    // Whether Apply must return true; after is the expected Order string.
    bool applies;
    const char *after;
};

// Insert and Duplicate put the new frame right after the current one and make it current. Delete
// makes the following frame current, or the previous one when the last frame goes, and never
// removes the only frame. Moves and goes that would pass an end return false.
const OperationCase kOperationCases[] = {
    {"insert after the current", 3, 1, FrameOperation::InsertBlank, true, "1 2 [_] 3"},
    {"insert after the last", 2, 1, FrameOperation::InsertBlank, true, "1 2 [_]"},
    {"duplicate keeps the duration", 3, 0, FrameOperation::Duplicate, true, "1 [1] 2 3"},
    {"delete makes the next current", 3, 1, FrameOperation::Delete, true, "1 [3]"},
    {"delete of the last makes the previous current", 3, 2, FrameOperation::Delete, true, "1 [2]"},
    {"delete never removes the only frame", 1, 0, FrameOperation::Delete, false, "[1]"},
    {"move earlier", 3, 2, FrameOperation::MoveEarlier, true, "1 [3] 2"},
    {"move earlier from the first", 3, 0, FrameOperation::MoveEarlier, false, "[1] 2 3"},
    {"move later", 3, 0, FrameOperation::MoveLater, true, "2 [1] 3"},
    {"move later from the last", 3, 2, FrameOperation::MoveLater, false, "1 2 [3]"},
    {"previous", 3, 2, FrameOperation::GoPrevious, true, "1 [2] 3"},
    {"previous from the first", 3, 0, FrameOperation::GoPrevious, false, "[1] 2 3"},
    {"next", 3, 0, FrameOperation::GoNext, true, "1 [2] 3"},
    {"next from the last", 3, 2, FrameOperation::GoNext, false, "1 2 [3]"},
    {"first", 4, 2, FrameOperation::GoFirst, true, "[1] 2 3 4"},
    {"first from the first", 4, 0, FrameOperation::GoFirst, false, "[1] 2 3 4"},
    {"last", 4, 1, FrameOperation::GoLast, true, "1 2 3 [4]"},
    {"last from the last", 1, 0, FrameOperation::GoLast, false, "[1]"},
};

TEST(Sequence, FrameOperations) {
    for (const OperationCase &c : kOperationCases) {
        SCOPED_TRACE(c.name);
        Sequence sequence = Numbered(c.count, c.current);
        // Loop is set so that each case can check that no operation clears it.
        sequence.SetLoop(true);
        const Sequence before = sequence;
        EXPECT_EQ(sequence.Apply(c.operation), c.applies);
        EXPECT_EQ(Order(sequence), c.after);
        EXPECT_TRUE(sequence.Loop());
        if (!c.applies) {
            // A refused operation leaves the current index and Loop unchanged as well as the
            // frames.
            EXPECT_EQ(sequence, before);
        }
    }
}

TEST(Sequence, NeverGrowsPastItsLimit) {
    // Construction caps the count at kMaxFrames.
    Sequence sequence(std::vector<TimedFrame>(kMaxFrames + 5));
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    sequence.GoTo(kMaxFrames / 2);
    // At the limit neither insert nor duplicate is allowed, and after one delete a duplicate fits
    // again.
    EXPECT_FALSE(sequence.Apply(FrameOperation::InsertBlank));
    EXPECT_FALSE(sequence.Apply(FrameOperation::Duplicate));
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_TRUE(sequence.Apply(FrameOperation::Delete));
    EXPECT_TRUE(sequence.Apply(FrameOperation::Duplicate));
}

enum class SetOperation { Move, Durations, Duplicate, Delete };

struct SetCase {
    const char *name;
    int count;
    std::size_t current;
    SetOperation operation;
    std::vector<std::size_t> indices;
    // Where Move puts them, or the duration Durations sets.
    int argument;
    bool applies;
    const char *after;
};

// Sends a case to the matching set method; for Move, argument becomes the target position.
bool ApplyTo(Sequence &sequence, const SetCase &c) {
    switch (c.operation) {
    case SetOperation::Move:
        return sequence.MoveFrames(c.indices, std::size_t(c.argument));
    case SetOperation::Durations:
        return sequence.SetDurations(c.indices, c.argument);
    case SetOperation::Duplicate:
        return sequence.DuplicateFrames(c.indices);
    case SetOperation::Delete:
        return sequence.DeleteFrames(c.indices);
    }
    return false;
}

// Indices are sorted and repeats dropped before use, and any index past the last refuses the whole
// call. Move puts the set, in index order, before the frame that held the given position in the
// original list, and that position may be Count() but no more. With 5 frames, current 3 and set
// {3, 0} moved to 2, frames 1 and 4 go in before frame 3, giving "2 1 [4] 3 5", with the current
// index following its frame.
const SetCase kSetCases[] = {
    {"move one to the front", 4, 0, SetOperation::Move, {2}, 0, true, "3 [1] 2 4"},
    {"move one to the end, current with it", 4, 1, SetOperation::Move, {1}, 4, true, "1 3 4 [2]"},
    {"move a gapped set together, current in it",
     5,
     3,
     SetOperation::Move,
     {3, 0},
     2,
     true,
     "2 1 [4] 3 5"},
    {"move onto a place inside the set",
     5,
     4,
     SetOperation::Move,
     {1, 2, 3},
     2,
     true,
     "1 2 3 4 [5]"},
    {"move earlier past the current", 5, 1, SetOperation::Move, {3, 4}, 0, true, "4 5 1 [2] 3"},
    {"move later past the current", 5, 2, SetOperation::Move, {0, 1}, 4, true, "[3] 4 1 2 5"},
    {"move with repeats", 3, 0, SetOperation::Move, {2, 2}, 0, true, "3 [1] 2"},
    {"move past the end", 3, 0, SetOperation::Move, {1}, 4, false, "[1] 2 3"},
    {"move an index past the last", 3, 0, SetOperation::Move, {1, 3}, 0, false, "[1] 2 3"},
    {"move nothing", 3, 0, SetOperation::Move, {}, 0, false, "[1] 2 3"},
    {"set durations", 4, 0, SetOperation::Durations, {1, 3}, 50, true, "[1] 2? 3 4?"},
    {"set durations of none", 2, 0, SetOperation::Durations, {}, 50, false, "[1] 2"},
    {"set durations past the last", 2, 0, SetOperation::Durations, {0, 2}, 50, false, "[1] 2"},
    {"duplicate one", 3, 0, SetOperation::Duplicate, {1}, 0, true, "1 2 [2] 3"},
    {"duplicate a gapped set after its last",
     4,
     3,
     SetOperation::Duplicate,
     {2, 0},
     0,
     true,
     "1 2 3 [1] 3 4"},
    {"duplicate past the last", 2, 0, SetOperation::Duplicate, {5}, 0, false, "[1] 2"},
    {"delete keeps the current", 5, 3, SetOperation::Delete, {0, 2}, 0, true, "2 [4] 5"},
    {"delete the current: the next kept", 5, 1, SetOperation::Delete, {1, 2}, 0, true, "1 [4] 5"},
    {"delete the current at the end: the last kept",
     5,
     3,
     SetOperation::Delete,
     {3, 4, 2},
     0,
     true,
     "1 [2]"},
    {"delete every frame", 3, 1, SetOperation::Delete, {0, 1, 2}, 0, false, "1 [2] 3"},
    {"delete the only frame", 1, 0, SetOperation::Delete, {0}, 0, false, "[1]"},
    {"delete past the last", 3, 0, SetOperation::Delete, {3}, 0, false, "[1] 2 3"},
};

TEST(Sequence, OperationsOnASetOfFrames) {
    for (const SetCase &c : kSetCases) {
        SCOPED_TRACE(c.name);
        // Duplicate puts the copies after the last index of the set and makes the first copy
        // current. Delete keeps the current frame when it survives, otherwise the next survivor
        // after it, otherwise the last survivor, and refuses to delete every frame.
        Sequence sequence = Numbered(c.count, c.current);
        sequence.SetLoop(true);
        const Sequence before = sequence;
        EXPECT_EQ(ApplyTo(sequence, c), c.applies);
        EXPECT_EQ(Order(sequence), c.after);
        EXPECT_TRUE(sequence.Loop());
        if (!c.applies) {
            EXPECT_EQ(sequence, before);
        }
    }
}

TEST(Sequence, SetDurationsStayInRange) {
    Sequence sequence = Numbered(3, 0);
    // 5 is raised to kMinDurationMs for frames 0 and 2, while frame 1 keeps its 200 ms.
    EXPECT_TRUE(sequence.SetDurations({0, 2}, 5));
    EXPECT_EQ(sequence.At(0).durationMs, kMinDurationMs);
    EXPECT_EQ(sequence.At(1).durationMs, 200);
    EXPECT_TRUE(sequence.SetDurations({1}, kMaxDurationMs + 1));
    EXPECT_EQ(sequence.At(1).durationMs, kMaxDurationMs);
}

TEST(Sequence, DuplicatingASetNeverGrowsPastTheLimit) {
    Sequence sequence(std::vector<TimedFrame>(kMaxFrames - 2));
    const Sequence before = sequence;
    // Three copies would pass the limit, so nothing is copied. Two copies reach it exactly, and
    // the first copy, at index 2, becomes current.
    EXPECT_FALSE(sequence.DuplicateFrames({0, 1, 2}));
    EXPECT_EQ(sequence, before);
    EXPECT_TRUE(sequence.DuplicateFrames({0, 1}));
    EXPECT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_EQ(sequence.Current(), 2u);
    EXPECT_FALSE(sequence.DuplicateFrames({0}));
}

TEST(Sequence, InsertPutsAnotherSequenceInPlace) {
    const struct {
        const char *name;
        std::size_t at;
        const char *after;
    } cases[] = {
        {"before the first", 0, "[4] 5 1 2 3"},
        {"in the middle", 1, "1 [4] 5 2 3"},
        {"after the last", 3, "1 2 3 [4] 5"},
    };
    // Frames 4 and 5 last 400 and 500 ms, matching their marks, so Order shows no "?".
    std::vector<TimedFrame> frames{{Marked(4), 400}, {Marked(5), 500}};
    const Sequence inserted(frames);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Sequence sequence = Numbered(3, 2);
        sequence.SetLoop(true);
        // Insert places the other sequence's frames before index at, appends when at equals
        // Count(), and makes the first inserted frame current.
        EXPECT_TRUE(sequence.Insert(c.at, inserted));
        EXPECT_EQ(Order(sequence), c.after);
        EXPECT_TRUE(sequence.Loop());
    }

    Sequence sequence = Numbered(3, 1);
    const Sequence before = sequence;
    // 4 is past Count() of 3, so the insert is refused.
    EXPECT_FALSE(sequence.Insert(4, inserted));
    EXPECT_EQ(sequence, before);
    // One frame short of the limit takes one more frame, not two.
    Sequence nearlyFull(std::vector<TimedFrame>(kMaxFrames - 1));
    const Sequence unchanged = nearlyFull;
    EXPECT_FALSE(nearlyFull.Insert(0, inserted));
    EXPECT_EQ(nearlyFull, unchanged);
    // A default Sequence is one frame, so it fits and becomes current at the last index.
    EXPECT_TRUE(nearlyFull.Insert(kMaxFrames - 1, Sequence()));
    EXPECT_EQ(nearlyFull.Count(), kMaxFrames);
    EXPECT_EQ(nearlyFull.Current(), kMaxFrames - 1);
}

TEST(Sequence, DurationsStayInRange) {
    const struct {
        // The cases show durations clamped to 10 through 60000 ms.
        int set, kept;
    } cases[] = {{500, 500}, {10, 10}, {60000, 60000}, {9, 10}, {0, 10}, {-5, 10}, {60001, 60000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.set);
        Sequence sequence = Numbered(3, 1);
        // The same clamping holds for SetCurrentDuration, SetFrame and construction, and only the
        // frame addressed changes.
        sequence.SetCurrentDuration(c.set);
        EXPECT_EQ(sequence.CurrentDuration(), c.kept);
        EXPECT_EQ(sequence.At(0).durationMs, 100);
        sequence.SetFrame(2, {Marked(7), c.set});
        EXPECT_EQ(sequence.At(2).durationMs, c.kept);
        EXPECT_EQ(Sequence({TimedFrame{{}, c.set}}).CurrentDuration(), c.kept);
    }
}

TEST(Sequence, GoToStopsAtTheLastFrame) {
    Sequence sequence = Numbered(3, 0);
    sequence.GoTo(1);
    EXPECT_EQ(sequence.Current(), 1u);
    // An index past the last lands on the last frame.
    sequence.GoTo(99);
    EXPECT_EQ(sequence.Current(), 2u);
}

TEST(Sequence, SameFramesComparesWhatAFileHolds) {
    const Sequence sequence = Numbered(3, 0);
    Sequence other = sequence;
    other.GoTo(2);
    other.SetLoop(true);
    // SameFrames ignores the current index and Loop, which == compares.
    EXPECT_TRUE(other.SameFrames(sequence));
    EXPECT_FALSE(other == sequence);

    other.SetCurrentDuration(301);
    EXPECT_FALSE(other.SameFrames(sequence));
    // 300 is frame 3's original 100 * 3 ms, so with its mark restored as well the frames match
    // again.
    other.SetCurrentDuration(300);
    other.SetCurrentFrame(Marked(4));
    EXPECT_FALSE(other.SameFrames(sequence));
    other.SetCurrentFrame(Marked(3));
    EXPECT_TRUE(other.SameFrames(sequence));
    other.Apply(FrameOperation::Delete);
    // Deleting a frame changes the count, so the frame lists differ.
    EXPECT_FALSE(other.SameFrames(sequence));
}

} // namespace
