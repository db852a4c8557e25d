#pragma once

#include "core/frame.h"
#include "core/sequence.h"

#include <chrono>
#include <cstddef>
#include <vector>

// Frames kept as they arrive, to be saved as a sequence whose durations are the measured times
// between arrivals.
class FrameRecording {
public:
    using Clock = std::chrono::steady_clock;

    // Adds a frame that arrived at the given time, no earlier than the one before. Returns false,
    // keeping nothing, once kMaxFrames are held.
    bool Add(const DotMatrixFrame &frame, Clock::time_point arrival);

    std::size_t Count() const { return m_frames.size(); }

    // The frames in the order they came. Each lasts from its arrival to the next one's, rounded to
    // the nearest millisecond and clamped to kMinDurationMs-kMaxDurationMs; the last, whose end
    // nobody saw, lasts kDefaultDurationMs. With no frames, Sequence() (one dark frame).
    Sequence Recorded() const { return Sequence(m_frames); }

private:
    std::vector<TimedFrame> m_frames;
    Clock::time_point m_lastArrival;
};
