/*
 * Turns a sequence's frame durations into a table of cumulative start times and answers which step
 * is due now and when each step starts. Steps count from m_first, the frame current at
 * construction, but the times in m_begin count from frame 0. Each method therefore shifts by
 * m_begin[m_first]. Elapsed clamps to zero, so a clock reading before the start counts as the
 * start.
 */
#include "core/playback_schedule.h"

#include <algorithm>
#include <utility>

PlaybackSchedule::PlaybackSchedule(const Sequence &sequence, Now now)
    : m_now(std::move(now)), m_start(m_now()), m_first(sequence.Current()),
      m_loop(sequence.Loop()), m_begin{Clock::duration::zero()} {
    // The table ends with count + 1 entries: durations 100, 200 and 300 give 0, 100, 300 and 600.
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        m_begin.push_back(m_begin.back() + std::chrono::milliseconds(sequence.At(i).durationMs));
}

std::optional<std::size_t> PlaybackSchedule::FrameOf(std::uint64_t step) const {
    const std::size_t count = m_begin.size() - 1;
    // Without loop there are count - m_first steps: with count 3 and m_first 1, steps 0 and 1
    // exist and step 2 gives nothing.
    if (!m_loop && step >= count - m_first)
        return std::nullopt;
    return static_cast<std::size_t>((m_first + step) % count);
}

PlaybackSchedule::Clock::time_point PlaybackSchedule::StartOf(std::uint64_t step) const {
    const std::size_t count = m_begin.size() - 1;
    if (!m_loop)
        step = std::min<std::uint64_t>(step, count - m_first);
    // With the table above and m_first 1, step 2 gives Offset(3) = 600 + 0, minus 100, so it
    // starts 500 after the start.
    return m_start + Offset(m_first + step) - m_begin[m_first];
}

std::uint64_t PlaybackSchedule::StepNow() const {
    const std::size_t count = m_begin.size() - 1;
    const Clock::duration pass = m_begin.back();
    // Where now falls, counted from frame 0 of the first pass.
    const Clock::duration at = Elapsed() + m_begin[m_first];
    // With elapsed 450 and m_first 1, at is 550, which is pass 0. upper_bound over 0, 100 and 300
    // lands at index 3, so the frame is 2 and the step is 2 - 1 = 1.
    const std::uint64_t passes = static_cast<std::uint64_t>(at / pass);
    const auto within = std::upper_bound(m_begin.begin(), m_begin.end() - 1, at % pass);
    const std::uint64_t step =
        passes * count + static_cast<std::uint64_t>(within - m_begin.begin() - 1) - m_first;
    return m_loop ? step : std::min<std::uint64_t>(step, count - m_first - 1);
}

// Without loop, StepNow clamps to the last step, so FrameOf always has a value here.
std::size_t PlaybackSchedule::FrameNow() const { return *FrameOf(StepNow()); }

bool PlaybackSchedule::Ended() const {
    return !m_loop && Elapsed() >= m_begin.back() - m_begin[m_first];
}

PlaybackSchedule::Clock::duration PlaybackSchedule::Offset(std::uint64_t index) const {
    const std::size_t count = m_begin.size() - 1;
    return static_cast<Clock::rep>(index / count) * m_begin.back() + m_begin[index % count];
}

PlaybackSchedule::Clock::duration PlaybackSchedule::Elapsed() const {
    return std::max(m_now() - m_start, Clock::duration::zero());
}
