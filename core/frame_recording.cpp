/*
 * Each arrival sets the duration of the frame held before it.
 */
#include "core/frame_recording.h"

bool FrameRecording::Add(const DotMatrixFrame &frame, Clock::time_point arrival) {
    if (m_frames.size() == kMaxFrames)
        return false;
    if (!m_frames.empty()) {
        const double ms =
            std::chrono::duration<double, std::milli>(arrival - m_lastArrival).count();
        m_frames.back().durationMs = RoundedDuration(ms);
    }
    m_frames.push_back({frame, kDefaultDurationMs});
    m_lastArrival = arrival;
    return true;
}
