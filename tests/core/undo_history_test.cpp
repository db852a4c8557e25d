#include "core/undo_history.h"

#include "core/font.h"
#include "core/transforms.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

// A frame that differs for every n below 2^14, so steps can be told apart.
DotMatrixFrame Numbered(int n) {
    DotMatrixFrame frame;
    for (int bit = 0; bit < 14; ++bit)
        frame.Set(bit / kRows, bit % kRows, 0, (n >> bit) & 1);
    return frame;
}

// Applies change to frame and records it, as the window does for every edit.
void Change(UndoHistory &history, DotMatrixFrame &frame,
            const std::function<void(DotMatrixFrame &)> &change) {
    const DotMatrixFrame before = frame;
    change(frame);
    history.Record(before, frame);
}

TEST(UndoHistory, UndoesAndRedoesEveryKindOfChangeInOrder) {
    const std::vector<std::function<void(DotMatrixFrame &)>> changes = {
        [](DotMatrixFrame &f) { f.Toggle(0, 0, 0); },
        [](DotMatrixFrame &f) { // a stroke of several dots is one step
            for (int column = 0; column < kColumns; ++column)
                f.Set(3, 4, column, 1);
        },
        ShiftRight,
        Invert,
        [](DotMatrixFrame &f) { DrawText(f, U"Orvane"); },
        [](DotMatrixFrame &f) { f.DecodeAll(Numbered(77).EncodeAll()); }, // paste or LOAD
        MirrorTopBottom,
        [](DotMatrixFrame &f) { f.Clear(); },
    };
    UndoHistory history;
    DotMatrixFrame frame;
    std::vector<DotMatrixFrame> states = {frame};
    for (const auto &change : changes) {
        Change(history, frame, change);
        states.push_back(frame);
    }
    ASSERT_EQ(history.UndoSteps(), changes.size());

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(history.Undo(frame));
        EXPECT_EQ(frame, states[i - 1]) << "after undoing change " << i;
    }
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo(frame));
    EXPECT_EQ(frame, states.front());

    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(history.Redo(frame));
        EXPECT_EQ(frame, states[i]) << "after redoing change " << i;
    }
    EXPECT_FALSE(history.Redo(frame));
    EXPECT_EQ(frame, states.back());

    // Undo and redo interleaved walk the same states.
    ASSERT_TRUE(history.Undo(frame));
    ASSERT_TRUE(history.Undo(frame));
    ASSERT_TRUE(history.Redo(frame));
    EXPECT_EQ(frame, states[states.size() - 2]);
}

TEST(UndoHistory, NewChangeAfterUndoDropsTheRedoSteps) {
    UndoHistory history;
    DotMatrixFrame frame;
    for (int n = 1; n <= 3; ++n)
        Change(history, frame, [n](DotMatrixFrame &f) { f = Numbered(n); });
    ASSERT_TRUE(history.Undo(frame));
    ASSERT_TRUE(history.Undo(frame));
    EXPECT_EQ(frame, Numbered(1));
    EXPECT_EQ(history.RedoSteps(), 2u);

    Change(history, frame, ShiftDown);
    const DotMatrixFrame shifted = frame;
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Redo(frame));
    EXPECT_EQ(frame, shifted);

    ASSERT_TRUE(history.Undo(frame));
    EXPECT_EQ(frame, Numbered(1));
    ASSERT_TRUE(history.Undo(frame));
    EXPECT_EQ(frame, DotMatrixFrame{});
    EXPECT_FALSE(history.Undo(frame));
}

// A dropped step is gone both ways: undo goes on from the step before it, and redo never brings
// it back.
TEST(UndoHistory, DropTakesTheNewestStepBackAndKeepsNoRedoStep) {
    UndoHistory history;
    Sequence state({TimedFrame{Numbered(1)}});
    EXPECT_FALSE(history.Drop(state));
    for (int n = 2; n <= 3; ++n) {
        const Sequence before = state;
        state.SetCurrentFrame(Numbered(n));
        history.Record(before, state);
    }
    ASSERT_TRUE(history.Drop(state));
    EXPECT_EQ(state.CurrentFrame(), Numbered(2));
    EXPECT_EQ(history.UndoSteps(), 1u);
    EXPECT_FALSE(history.CanRedo());
    ASSERT_TRUE(history.Undo(state));
    EXPECT_EQ(state.CurrentFrame(), Numbered(1));
    ASSERT_TRUE(history.Redo(state));
    EXPECT_EQ(state.CurrentFrame(), Numbered(2));
    EXPECT_FALSE(history.Redo(state));
}

TEST(UndoHistory, ChangeThatLeavesTheFrameIsNotAStep) {
    UndoHistory history;
    DotMatrixFrame frame;
    Change(history, frame, [](DotMatrixFrame &f) { f.Toggle(2, 3, 4); });
    ASSERT_TRUE(history.Undo(frame));

    // CLEAR of a dark frame, and a shift of a dark frame: nothing to undo, redo kept.
    EXPECT_FALSE(history.Record(frame, frame));
    Change(history, frame, ShiftLeft);
    EXPECT_FALSE(history.CanUndo());
    ASSERT_TRUE(history.Redo(frame));
    EXPECT_EQ(frame.Dot(2, 3, 4), 1);
}

TEST(UndoHistory, KeepsTheNewestStepsUpToItsLimit) {
    for (const std::size_t limit : {std::size_t(3), UndoHistory::kDefaultLimit}) {
        SCOPED_TRACE(limit);
        const int changes = static_cast<int>(limit) + 5;
        UndoHistory history(limit);
        DotMatrixFrame frame = Numbered(0);
        for (int n = 1; n <= changes; ++n)
            Change(history, frame, [n](DotMatrixFrame &f) { f = Numbered(n); });

        EXPECT_EQ(history.UndoSteps(), limit);
        int undone = 0;
        while (history.Undo(frame))
            ++undone;
        EXPECT_EQ(undone, static_cast<int>(limit));
        EXPECT_EQ(frame, Numbered(changes - static_cast<int>(limit)));

        // Redo back to the newest, and every step can be undone again.
        while (history.Redo(frame)) {
        }
        EXPECT_EQ(frame, Numbered(changes));
        EXPECT_EQ(history.UndoSteps(), limit);
    }
    EXPECT_GE(UndoHistory::kDefaultLimit, 100u);
}

// Random changes of a sequence, of every kind: one frame, several, the count, the current index,
// durations and loop. Undo walks back through every state exactly, and redo forward again.
TEST(UndoHistory, UndoesAndRedoesRandomSequenceChanges) {
    std::mt19937 random(5);
    const auto frame = [&] { return Numbered(static_cast<int>(random() % 16384)); };
    const std::vector<std::function<void(Sequence &)>> kinds = {
        [&](Sequence &s) { s.SetCurrentFrame(frame()); },
        [&](Sequence &s) {
            s.SetFrame(random() % s.Count(), {frame(), 10 + int(random() % 900)});
        },
        [&](Sequence &s) { s.Apply(FrameOperation(random() % 9)); },
        [&](Sequence &s) { s.GoTo(random() % s.Count()); },
        [&](Sequence &s) { s.SetLoop(!s.Loop()); },
        [&](Sequence &s) { // LOAD: all frames replaced, the count kept or not
            std::vector<TimedFrame> frames(s.Count() + random() % 3 - (s.Count() > 1));
            for (TimedFrame &f : frames)
                f = {frame(), 10 + int(random() % 900)};
            s = Sequence(frames);
        },
    };
    UndoHistory history;
    Sequence sequence;
    std::vector<Sequence> states = {sequence};
    for (int i = 0; i < 400; ++i) {
        const Sequence before = sequence;
        kinds[random() % kinds.size()](sequence);
        if (history.Record(before, sequence))
            states.push_back(sequence);
        else
            EXPECT_EQ(sequence, before);
    }
    ASSERT_GT(states.size(), 300u);

    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(history.Undo(sequence));
        ASSERT_EQ(sequence, states[i - 1]) << "after undoing change " << i;
    }
    EXPECT_FALSE(history.Undo(sequence));
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(history.Redo(sequence));
        ASSERT_EQ(sequence, states[i]) << "after redoing change " << i;
    }
    EXPECT_FALSE(history.Redo(sequence));
}

} // namespace
