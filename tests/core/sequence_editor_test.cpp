/*
 * Tests SequenceEditor, which keeps a Sequence in step with one live frame that outside code may
 * also draw into directly. Edit and Change each record one undoable step when they change
 * something, and they return whether they did. Show moves the current frame without a step. Synced
 * folds any direct drawing into the current frame before it returns the sequence. Undo and Redo
 * restore both the sequence and the live frame, and Revision differs after every kind of change,
 * direct drawing included.
 */
#include "core/sequence_editor.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

namespace {

// The window's pattern: the live frame is the process-wide frame, edited directly by a stroke.
struct Window {
    // Declared before editor so it is constructed first, because members initialize in declaration
    // order and the editor is bound to it.
    DotMatrixFrame live;
    SequenceEditor editor{live};

    void Go(FrameOperation operation) {
        editor.Change([&](Sequence &s) { s.Apply(operation); });
    }
};

TEST(SequenceEditor, LiveFrameIsTheCurrentFrame) {
    DotMatrixFrame drawn;
    drawn.Toggle(0, 0, 0);
    // The editor takes the live frame's contents as its single starting frame.
    SequenceEditor editor(drawn);
    EXPECT_EQ(editor.Synced().CurrentFrame(), drawn) << "starts from what the live frame holds";
    EXPECT_EQ(editor.Synced().Count(), 1u);

    Window w;
    w.live.Toggle(0, 0, 0); // the live frame is frame 0, edited or not
    w.Go(FrameOperation::InsertBlank);
    // After the insert, the live frame shows the new blank frame 1, so the toggle made while frame
    // 0 was shown stays with frame 0.
    EXPECT_EQ(w.live, DotMatrixFrame{});
    w.live = AllLit(); // drawn straight into the live frame
    // Synced picks up what was drawn into the live frame since the last step.
    EXPECT_EQ(w.editor.Synced().At(1).frame, AllLit());

    w.Go(FrameOperation::GoFirst);
    EXPECT_EQ(w.editor.Synced().Current(), 0u);
    // drawn holds the same single toggled dot that was made in frame 0.
    EXPECT_EQ(w.live, drawn);
    w.editor.Show(5);
    EXPECT_EQ(w.live, AllLit()) << "an index past the last shows the last";
    EXPECT_EQ(w.editor.Synced().Current(), 1u);
}

TEST(SequenceEditor, EveryEditAndFrameOperationIsOneStep) {
    Window w;
    // Snapshots of the sequence: states[i] is the state after step i, and states[0] is the start.
    std::vector<Sequence> states{w.editor.Synced()};
    const auto step = [&](bool changed) {
        EXPECT_TRUE(changed);
        states.push_back(w.editor.Synced());
    };
    step(w.editor.Edit([](DotMatrixFrame &f) { f.Toggle(1, 1, 1); }));
    step(w.editor.Change([](Sequence &s) { s.Apply(FrameOperation::Duplicate); }));
    step(w.editor.Edit([](DotMatrixFrame &f) { f.Toggle(2, 2, 2); }));
    step(w.editor.Change([](Sequence &s) { s.SetCurrentDuration(750); }));
    step(w.editor.Change([](Sequence &s) { s.Apply(FrameOperation::MoveEarlier); }));
    step(w.editor.Change([](Sequence &s) { s.Apply(FrameOperation::GoNext); }));
    step(w.editor.Change([](Sequence &s) { s.SetLoop(true); }));
    step(w.editor.Change([](Sequence &s) { s.Apply(FrameOperation::Delete); }));

    // Nothing changed: no step.
    EXPECT_FALSE(w.editor.Change([](Sequence &s) { s.Apply(FrameOperation::GoNext); }));
    EXPECT_FALSE(w.editor.Edit([](DotMatrixFrame &) {}));

    // Undoing from the last step back must pass through every snapshot in reverse, with the live
    // frame showing each state's current frame.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(w.editor.Undo());
        EXPECT_EQ(w.editor.Synced(), states[i - 1]) << "after undoing step " << i;
        EXPECT_EQ(w.live, states[i - 1].CurrentFrame());
    }
    EXPECT_FALSE(w.editor.Undo());
    for (std::size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(w.editor.Redo());
        EXPECT_EQ(w.editor.Synced(), states[i]) << "after redoing step " << i;
        EXPECT_EQ(w.live, states[i].CurrentFrame());
    }
    EXPECT_FALSE(w.editor.Redo());
}

TEST(SequenceEditor, StrokeAfterAnEditBelongsToItsStep) {
    Window w;
    w.Go(FrameOperation::InsertBlank);
    // The Edit opens a step, and the direct Set calls that follow are folded into it instead of
    // becoming a step of their own.
    w.editor.Edit([](DotMatrixFrame &f) { f.Toggle(0, 0, 0); }); // the press
    for (int column = 1; column < kColumns; ++column)
        w.live.Set(0, 0, column, 1); // the drag, straight into the live frame
    const DotMatrixFrame stroked = w.live;

    ASSERT_TRUE(w.editor.Undo());
    EXPECT_EQ(w.live, DotMatrixFrame{});
    ASSERT_TRUE(w.editor.Redo());
    EXPECT_EQ(w.live, stroked);

    // A stroke that runs into a frame operation is kept by it too.
    w.editor.Edit([](DotMatrixFrame &f) { f.Toggle(4, 4, 4); });
    w.live.Toggle(5, 5, 4);
    const DotMatrixFrame second = w.live;
    // The GoPrevious step closes the open stroke, so undoing it shows the frame with the direct
    // toggle, and only the next undo removes the press and the toggle together.
    w.Go(FrameOperation::GoPrevious);
    ASSERT_TRUE(w.editor.Undo());
    EXPECT_EQ(w.live, second);
    ASSERT_TRUE(w.editor.Undo());
    EXPECT_EQ(w.live, stroked);
}

TEST(SequenceEditor, ShowIsNoStep) {
    Window w;
    w.Go(FrameOperation::InsertBlank);
    w.editor.Edit([](DotMatrixFrame &f) { f = AllLit(); });
    // None of these Show calls adds a step, so the first undo reverts the Edit.
    w.editor.Show(0);
    w.editor.Show(1);
    w.editor.Show(0);
    ASSERT_TRUE(w.editor.Undo());
    EXPECT_EQ(w.editor.Synced().Count(), 2u);
    EXPECT_EQ(w.editor.Synced().Current(), 1u) << "undo returns to the frame it changes";
    EXPECT_EQ(w.live, DotMatrixFrame{});
    ASSERT_TRUE(w.editor.Undo());
    EXPECT_EQ(w.editor.Synced().Count(), 1u);
    EXPECT_FALSE(w.editor.CanUndo());
}

// Every way the sequence changes gives a new revision; reading it changes nothing.
TEST(SequenceEditor, RevisionChangesWithTheSequenceOnly) {
    Window w;
    std::uint64_t seen = w.editor.Revision();
    const auto changed = [&] {
        const std::uint64_t now = w.editor.Revision();
        const bool different = now != seen;
        seen = now;
        return different;
    };
    EXPECT_FALSE(changed()) << "read twice";
    w.editor.Edit([](DotMatrixFrame &frame) { frame.Toggle(0, 0, 0); });
    EXPECT_TRUE(changed()) << "an edit";
    // Revision notices the direct drawing with no editor call in between.
    w.live.Toggle(1, 1, 1);
    EXPECT_TRUE(changed()) << "a stroke straight into the live frame";
    w.Go(FrameOperation::InsertBlank);
    EXPECT_TRUE(changed()) << "a frame operation";
    w.editor.Show(0);
    EXPECT_TRUE(changed()) << "playback showing a frame";
    // Calling Synced with nothing new drawn leaves the revision as it was.
    w.editor.Synced();
    EXPECT_FALSE(changed()) << "syncing an unchanged frame";
    ASSERT_TRUE(w.editor.Undo());
    EXPECT_TRUE(changed()) << "an undo";
    ASSERT_TRUE(w.editor.Redo());
    EXPECT_TRUE(changed()) << "a redo";
}

} // namespace
