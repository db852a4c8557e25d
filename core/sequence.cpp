/*
 * Implements the frame list and its edits. Each mutator checks its bounds first and returns false
 * without touching the frames, so the class's promises hold after every call: one to kMaxFrames
 * frames, a current index below the count, and durations in range. The set operations first pass
 * their indices through Normalized, which sorts them, drops repeats and rejects any index past the
 * end. Marks then turns that set into a per-frame flag vector, which the loops that rebuild the
 * list consult. Durations that come in from outside go through ClampDuration.
 */
#include "core/sequence.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace {
// The indices sorted without repeats, or nothing when one is not below count.
std::vector<std::size_t> Normalized(std::vector<std::size_t> indices, std::size_t count) {
    // Sorting lets unique drop the repeats and lets back() stand for the largest index. For
    // example, {3, 1, 3} gives {1, 3}; with a count of 3, the index 3 empties the result, which
    // callers treat as failure.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (!indices.empty() && indices.back() >= count)
        return {};
    return indices;
}

// Whether each frame is in the sorted set.
std::vector<bool> Marks(const std::vector<std::size_t> &set, std::size_t count) {
    // Callers pass a set already normalized against count, so every index is below it.
    std::vector<bool> marks(count, false);
    for (const std::size_t index : set)
        marks[index] = true;
    return marks;
}
} // namespace

int ClampDuration(int ms) { return std::clamp(ms, kMinDurationMs, kMaxDurationMs); }

int RoundedDuration(double ms) {
    // Capping before rounding keeps a value far above the range, such as 1e12 or infinity, within
    // what lround and the int cast can hold. For example, 59999.6 rounds to 60000, and 4.4 rounds
    // to 4 and is then clamped up to 10.
    return ClampDuration(static_cast<int>(std::lround(std::min<double>(ms, kMaxDurationMs))));
}

Sequence::Sequence(std::vector<TimedFrame> frames) {
    // Empty input leaves the member's initial value, one dark frame, in place.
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

// The count is at least 1, so size() - 1 cannot wrap.
void Sequence::GoTo(std::size_t index) { m_current = std::min(index, m_frames.size() - 1); }

bool Sequence::Insert(std::size_t at, const Sequence &other) {
    // Comparing other's size with the room left, rather than adding the two sizes, cannot
    // overflow, and the subtraction cannot wrap because the size never exceeds kMaxFrames.
    if (at > m_frames.size() || other.m_frames.size() > kMaxFrames - m_frames.size())
        return false;
    m_frames.insert(m_frames.begin() + static_cast<std::ptrdiff_t>(at), other.m_frames.begin(),
                    other.m_frames.end());
    m_current = at;
    return true;
}

bool Sequence::Apply(FrameOperation operation) {
    // At least one frame always exists, so last never wraps around.
    const std::size_t last = m_frames.size() - 1;
    const auto at = m_frames.begin() + static_cast<std::ptrdiff_t>(m_current);
    switch (operation) {
    case FrameOperation::InsertBlank:
    case FrameOperation::Duplicate:
        if (m_frames.size() >= kMaxFrames)
            return false;
        // The new frame goes right after the current one, and m_current moves onto it.
        m_frames.insert(at + 1, operation == FrameOperation::Duplicate ? *at : TimedFrame{});
        ++m_current;
        return true;
    case FrameOperation::Delete:
        if (last == 0)
            return false;
        m_frames.erase(at);
        // After the erase, the next frame sits at the same index. Only when the last frame was
        // removed does the index drop to the new last, last - 1.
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

bool Sequence::MoveFrames(const std::vector<std::size_t> &indices, std::size_t to) {
    const std::vector<std::size_t> set = Normalized(indices, m_frames.size());
    if (set.empty() || to > m_frames.size())
        return false;
    // Marks is needed because the rebuilding loop asks each index whether it moves.
    const std::vector<bool> moved = Marks(set, m_frames.size());
    // The frames left in place before to, then the moved ones, then the rest left in place; the
    // current frame is followed by where it lands.
    std::vector<TimedFrame> before, block, after;
    std::size_t current = 0;
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        // Moved frames keep their relative order in block. Unmoved frames at or after to go to
        // after.
        auto &part = moved[i] ? block : i < to ? before : after;
        if (i == m_current)
            current = moved[i] ? block.size() : part.size();
        part.push_back(std::move(m_frames[i]));
    }
    // For example, with 5 frames, moving {3} to 1 while 4 is current gives before = {0}, block =
    // {3} and after = {1, 2, 4}. The current frame is 2 within after, and adding 1 + 1 gives 4,
    // where frame 4 still stands in the order 0, 3, 1, 2, 4.
    if (moved[m_current])
        current += before.size();
    else if (m_current >= to)
        current += before.size() + block.size();
    m_frames = std::move(before);
    m_frames.insert(m_frames.end(), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
    m_frames.insert(m_frames.end(), std::make_move_iterator(after.begin()),
                    std::make_move_iterator(after.end()));
    m_current = current;
    return true;
}

bool Sequence::SetDurations(const std::vector<std::size_t> &indices, int ms) {
    const std::vector<std::size_t> set = Normalized(indices, m_frames.size());
    for (const std::size_t index : set)
        m_frames[index].durationMs = ClampDuration(ms);
    // An index past the end empties the set, so a bad call changes no duration and returns false.
    return !set.empty();
}

bool Sequence::DuplicateFrames(const std::vector<std::size_t> &indices) {
    const std::vector<std::size_t> set = Normalized(indices, m_frames.size());
    // Comparing against the room left, rather than adding the sizes, avoids overflow.
    if (set.empty() || set.size() > kMaxFrames - m_frames.size())
        return false;
    std::vector<TimedFrame> copies;
    copies.reserve(set.size());
    for (const std::size_t index : set)
        copies.push_back(m_frames[index]);
    // The copies land right after the highest selected index. For example, selecting {0, 2} of 4
    // frames gives 0, 1, 2, 0', 2', 3, and 0' at index 3 becomes current.
    const auto at = m_frames.begin() + static_cast<std::ptrdiff_t>(set.back() + 1);
    m_frames.insert(at, copies.begin(), copies.end());
    m_current = set.back() + 1;
    return true;
}

bool Sequence::DeleteFrames(const std::vector<std::size_t> &indices) {
    const std::vector<std::size_t> set = Normalized(indices, m_frames.size());
    if (set.empty() || set.size() == m_frames.size())
        return false;
    const std::vector<bool> deleted = Marks(set, m_frames.size());
    // The frame that becomes current: the current one if kept, else the next kept, else the last
    // kept before it.
    std::size_t chosen = m_current;
    // The forward search runs off the end when every frame from the current one on is deleted. The
    // backward search then always stops, because the set cannot hold every frame.
    while (chosen < m_frames.size() && deleted[chosen])
        ++chosen;
    if (chosen == m_frames.size()) {
        chosen = m_current;
        while (deleted[chosen])
            --chosen;
    }
    std::vector<TimedFrame> kept;
    kept.reserve(m_frames.size() - set.size());
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        // The chosen frame is never deleted, so kept.size() at this point is the index it will
        // take.
        if (i == chosen)
            m_current = kept.size();
        if (!deleted[i])
            kept.push_back(std::move(m_frames[i]));
    }
    m_frames = std::move(kept);
    return true;
}
