/*
 * PlaybackSchedule maps the time since it was built onto steps: step 0 is the sequence's current
 * frame, each later step the next frame, wrapping when the sequence loops, and each step starts
 * when the durations before it add up. FrameNow, StepNow and Ended read the injected clock at each
 * call, while StartOf and FrameOf depend only on the step, so a late read moves no step. A
 * TestClock moves only when a test adds to its time, which makes every expected frame exact.
 */
#include "core/playback_schedule.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = PlaybackSchedule::Clock;

// A clock that stands still until the test moves it.
struct TestClock {
    Clock::time_point now = Clock::time_point() + 1h;
    PlaybackSchedule::Now Reader() {
        // The lambda keeps a pointer to the clock, so the clock must outlive the schedule, and
        // each later change to now is what the schedule reads.
        return [this] { return now; };
    }
};

// Frames are dark; only the durations, the start frame set by GoTo and the loop flag shape the
// schedule.
Sequence Timed(const std::vector<int> &durations, std::size_t current, bool loop) {
    std::vector<TimedFrame> frames;
    for (const int ms : durations)
        frames.push_back({{}, ms});
    Sequence sequence(frames);
    sequence.GoTo(current);
    sequence.SetLoop(loop);
    return sequence;
}

struct DueCase {
    const char *name;
    std::size_t current;
    bool loop;
    std::chrono::milliseconds after;
    std::size_t frame;
    bool ended;
};

// Frames of 100, 200 and 300 ms.
const DueCase kDueCases[] = {
    {"starts at once", 0, false, 0ms, 0, false},
    {"first frame lasts its duration", 0, false, 99ms, 0, false},
    {"second frame when the first is over", 0, false, 100ms, 1, false},
    {"third frame", 0, false, 300ms, 2, false},
    {"last frame to its end", 0, false, 599ms, 2, false},
    {"ends on the last frame without loop", 0, false, 600ms, 2, true},
    {"long after the end", 0, false, 24h, 2, true},
    {"starts at the current frame", 1, false, 0ms, 1, false},
    {"from the current frame to the end", 1, false, 200ms, 2, false},
    {"ends one pass after the current frame", 1, false, 500ms, 2, true},
    {"loop goes on with the first frame", 1, true, 500ms, 0, false},
    {"loop, second pass", 1, true, 600ms, 1, false},
    {"loop, far on", 0, true, 600ms * 1000 + 350ms, 2, false},
};

// Each case gets a fresh clock and schedule, so after counts from construction; starting at frame
// 1 without loop, 200 + 300 ms make one pass, so at 500 ms the schedule has ended on frame 2.
TEST(PlaybackSchedule, FrameDueAtEachTime) {
    for (const DueCase &c : kDueCases) {
        SCOPED_TRACE(c.name);
        TestClock clock;
        const PlaybackSchedule schedule(Timed({100, 200, 300}, c.current, c.loop), clock.Reader());
        clock.now += c.after;
        EXPECT_EQ(schedule.FrameNow(), c.frame);
        EXPECT_EQ(schedule.Ended(), c.ended);
    }
}

// Starting at frame 1 of 100, 200 and 300 ms, step 0 is frame 1 and step 1 is frame 2 at 200 ms;
// step 2 marks the end at 500 ms, later steps stay there, and FrameOf past the end is nullopt.
TEST(PlaybackSchedule, StepsStartOnTheScheduleWithoutDrift) {
    TestClock clock;
    const Clock::time_point start = clock.now;
    const PlaybackSchedule once(Timed({100, 200, 300}, 1, false), clock.Reader());
    EXPECT_EQ(once.StartOf(0), start);
    EXPECT_EQ(once.StartOf(1), start + 200ms);
    EXPECT_EQ(once.StartOf(2), start + 500ms) << "the end of playback";
    EXPECT_EQ(once.StartOf(7), start + 500ms);
    EXPECT_EQ(once.FrameOf(0), 1u);
    EXPECT_EQ(once.FrameOf(1), 2u);
    EXPECT_EQ(once.FrameOf(2), std::nullopt);

    // Looped from frame 2 of 10, 20 and 30 ms, step 1 wraps to frame 0 at 30 ms; every three steps
    // take 60 ms, so step 300000 starts 6000 s in, and step 300002 shows frame (2 + 2) % 3 = 1.
    const PlaybackSchedule looped(Timed({10, 20, 30}, 2, true), clock.Reader());
    EXPECT_EQ(looped.FrameOf(1), 0u);
    EXPECT_EQ(looped.StartOf(1), start + 30ms);
    EXPECT_EQ(looped.StartOf(3 * 100000), start + 60ms * 100000);
    EXPECT_EQ(looped.FrameOf(3 * 100000 + 2), 1u);

    // A late reader changes no step's time.
    clock.now += 10min;
    EXPECT_EQ(looped.StartOf(1), start + 30ms);
}

// For random sequences and times, the step due now is the one whose span holds now.
TEST(PlaybackSchedule, StepNowMatchesStartOf) {
    // A fixed seed keeps the 300 rounds the same on every run.
    std::mt19937 random(12);
    for (int round = 0; round < 300; ++round) {
        std::vector<int> durations(1 + random() % 6);
        for (int &ms : durations)
            ms = kMinDurationMs + static_cast<int>(random() % 1000);
        const bool loop = random() & 1;
        const std::size_t current = random() % durations.size();
        TestClock clock;
        const PlaybackSchedule schedule(Timed(durations, current, loop), clock.Reader());
        // Microsecond offsets of up to 20 s put now inside frames, not only on millisecond
        // borders.
        clock.now += std::chrono::microseconds(random() % 20'000'000);

        const std::uint64_t step = schedule.StepNow();
        SCOPED_TRACE(::testing::Message() << "round " << round << " step " << step);
        EXPECT_LE(schedule.StartOf(step), clock.now);
        if (!schedule.Ended()) {
            EXPECT_LT(clock.now, schedule.StartOf(step + 1));
        }
        EXPECT_EQ(schedule.FrameOf(step), schedule.FrameNow());
        // The frame is the start frame plus the step, modulo the count, even after the end, since
        // the step then stays on the last frame.
        EXPECT_EQ(schedule.FrameNow(), (current + step) % durations.size());
        EXPECT_EQ(schedule.Ended(), !loop && clock.now >= schedule.StartOf(step + 1));
    }
}

} // namespace
