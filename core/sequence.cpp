#include "core/sequence.h"

#include <algorithm>
#include <cmath>
#include <utility>

int ClampDuration(int ms) { return std::clamp(ms, kMinDurationMs, kMaxDurationMs); }

int RoundedDuration(double ms) {
    return ClampDuration(static_cast<int>(std::lround(std::min<double>(ms, kMaxDurationMs))));
}

Sequence::Sequence(std::vector<TimedFrame> frames) {
    if (frames.empty())
        return;
    if (frames.size() > kMaxFrames)
        frames.resize(kMaxFrames);
    for (TimedFrame &frame : frames)
        frame.durationMs = ClampDuration(frame.durationMs);
    m_frames = std::move(frames);
}

void Sequence::SetFrame(std::size_t index, const TimedFrame &frame) {
    m_frames[index] = {frame.frame, ClampDuration(frame.durationMs)};
}

void Sequence::SetCurrentDuration(int ms) { m_frames[m_current].durationMs = ClampDuration(ms); }

void Sequence::GoTo(std::size_t index) { m_current = std::min(index, m_frames.size() - 1); }

bool Sequence::Insert(std::size_t at, const Sequence &other) {
    if (at > m_frames.size() || other.m_frames.size() > kMaxFrames - m_frames.size())
        return false;
    m_frames.insert(m_frames.begin() + static_cast<std::ptrdiff_t>(at), other.m_frames.begin(),
                    other.m_frames.end());
    m_current = at;
    return true;
}

bool Sequence::Apply(FrameOperation operation) {
    const std::size_t last = m_frames.size() - 1;
    const auto at = m_frames.begin() + static_cast<std::ptrdiff_t>(m_current);
    switch (operation) {
    case FrameOperation::InsertBlank:
    case FrameOperation::Duplicate:
        if (m_frames.size() >= kMaxFrames)
            return false;
        m_frames.insert(at + 1, operation == FrameOperation::Duplicate ? *at : TimedFrame{});
        ++m_current;
        return true;
    case FrameOperation::Delete:
        if (last == 0)
            return false;
        m_frames.erase(at);
        m_current = std::min(m_current, last - 1);
        return true;
    case FrameOperation::MoveEarlier:
        if (m_current == 0)
            return false;
        std::swap(*at, *(at - 1));
        --m_current;
        return true;
    case FrameOperation::MoveLater:
        if (m_current == last)
            return false;
        std::swap(*at, *(at + 1));
        ++m_current;
        return true;
    case FrameOperation::GoPrevious:
    case FrameOperation::GoFirst:
        if (m_current == 0)
            return false;
        m_current = operation == FrameOperation::GoFirst ? 0 : m_current - 1;
        return true;
    case FrameOperation::GoNext:
    case FrameOperation::GoLast:
        if (m_current == last)
            return false;
        m_current = operation == FrameOperation::GoLast ? last : m_current + 1;
        return true;
    }
    return false;
}
