#pragma once

#include "core/sequence.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// When each frame of a sequence is due in playback. Playback starts at the frame that is current
// when the schedule is made and shows the frames in turn, each for its duration. With loop it goes
// on with the first frame after the last; without, it ends when the last frame's duration is over,
// the last frame still shown. Each time is counted from the start, not from when the frame before
// was really shown, so one late frame delays none after it.
//
// Playback is a series of steps: step 0 shows the starting frame, step n the n-th frame shown
// after it. The window's tick asks which frame is due now; a player that must send every frame
// asks when each step starts and waits for it.
class PlaybackSchedule {
public:
    using Clock = std::chrono::steady_clock;
    // The clock the schedule reads: Clock::now in the programs, a time the test sets in tests.
    using Now = std::function<Clock::time_point()>;

    // Takes the durations, the loop setting and the current frame of sequence as they are now
    // (later changes to the sequence do not reach the schedule) and starts at now().
    PlaybackSchedule(const Sequence &sequence, Now now);

    // The frame step shows, or nothing when playback has ended before that step.
    std::optional<std::size_t> FrameOf(std::uint64_t step) const;
    // When step starts, the end of the step before it. For a step past the end without loop, the
    // time playback ends.
    Clock::time_point StartOf(std::uint64_t step) const;

    // The step due at the clock's time now: the last one that has started (the last step of all
    // once playback has ended).
    std::uint64_t StepNow() const;
    // The frame due now: FrameOf(StepNow()).
    std::size_t FrameNow() const;
    // Whether playback has ended: no loop, and the last frame's duration is over.
    bool Ended() const;

private:
    // Time from the start of frame 0 of a pass to the start of frame index of the same pass.
    Clock::duration Offset(std::uint64_t index) const;
    Clock::duration Elapsed() const;

    Now m_now;
    Clock::time_point m_start;
    std::size_t m_first;
    bool m_loop;
    // m_begin[i]: the start of frame i in a pass from frame 0; m_begin[count] is the whole pass.
    std::vector<Clock::duration> m_begin;
};
