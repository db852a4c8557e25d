#include "core/frame_recording.h"

#include <algorithm>
#include <cmath>

bool FrameRecording::Add(const DotMatrixFrame &frame, Clock::time_point arrival) {
    if (m_frames.size() == kMaxFrames)
        return false;
    if (!m_frames.empty()) {
        const double ms =
            std::chrono::duration<double, std::milli>(arrival - m_lastArrival).count();
        m_frames.back().durationMs =
            ClampDuration(static_cast<int>(std::lround(std::min<double>(ms, kMaxDurationMs))));
    }
    m_frames.push_back({frame, kDefaultDurationMs});
    m_lastArrival = arrival;
    return true;
}
