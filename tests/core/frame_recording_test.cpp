#include "core/frame_recording.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = FrameRecording::Clock;

// A frame told apart from the others by the code of its first column.
DotMatrixFrame Numbered(int n) {
    DotMatrixFrame frame;
    frame.DecodeColumn(0, 0, static_cast<ColumnCode>(2 * n));
    return frame;
}

// Each duration is the gap to the next arrival, rounded and kept in range; the last frame's end
// was never seen.
TEST(FrameRecordingTest, DurationsAreTheMeasuredGapsBetweenArrivals) {
    const Clock::time_point start = Clock::time_point() + 1h;
    const std::vector<Clock::duration> gaps{
        123400us,                // rounds down
        49500us,                 // half a millisecond rounds up
        3ms,                     // below the shortest duration
        Clock::duration::zero(), // two frames at once
        90s,                     // past the longest
        -5ms,                    // a clock that went back must not give a negative duration
    };
    const std::vector<int> expected{123,
                                    50,
                                    kMinDurationMs,
                                    kMinDurationMs,
                                    kMaxDurationMs,
                                    kMinDurationMs,
                                    kDefaultDurationMs};
    FrameRecording recording;
    Clock::time_point at = start;
    ASSERT_TRUE(recording.Add(Numbered(0), at));
    for (std::size_t i = 0; i < gaps.size(); ++i) {
        at += gaps[i];
        ASSERT_TRUE(recording.Add(Numbered(static_cast<int>(i) + 1), at));
    }
    const Sequence sequence = recording.Recorded();
    ASSERT_EQ(sequence.Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sequence.At(i).frame, Numbered(static_cast<int>(i)));
        EXPECT_EQ(sequence.At(i).durationMs, expected[i]);
    }
}

TEST(FrameRecordingTest, NothingRecordedIsOneDarkFrameAndTheBoundHolds) {
    FrameRecording recording;
    EXPECT_EQ(recording.Recorded(), Sequence());

    Clock::time_point at = Clock::time_point() + 1h;
    for (std::size_t i = 0; i < kMaxFrames; ++i, at += 20ms)
        ASSERT_TRUE(recording.Add(Numbered(1), at));
    EXPECT_FALSE(recording.Add(Numbered(2), at + 20ms));
    const Sequence sequence = recording.Recorded();
    ASSERT_EQ(sequence.Count(), kMaxFrames);
    EXPECT_EQ(sequence.At(kMaxFrames - 2).durationMs, 20);
    // The refused frame did not end the last one's unseen duration.
    EXPECT_EQ(sequence.At(kMaxFrames - 1), (TimedFrame{Numbered(1), kDefaultDurationMs}));
}

} // namespace
