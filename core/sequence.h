#pragma once

#include "core/frame.h"

#include <cstddef>
#include <vector>

// A sequence of frames shown in turn, each for its own duration. The window edits its current
// frame as the one frame it always had; a sequence of one frame at the default duration is that
// frame alone.

// A frame's duration in milliseconds: from kMinDurationMs to kMaxDurationMs, kDefaultDurationMs
// unless set.
inline constexpr int kMinDurationMs = 10;
inline constexpr int kMaxDurationMs = 60000;
inline constexpr int kDefaultDurationMs = 200;

// The most frames a sequence holds, so that no file or edit grows one without bound.
inline constexpr std::size_t kMaxFrames = 10000;

// The nearest duration in range.
int ClampDuration(int ms);
// The nearest whole duration in range to a measured or computed time in milliseconds.
int RoundedDuration(double ms);

struct TimedFrame {
    DotMatrixFrame frame;
    int durationMs = kDefaultDurationMs;

    bool operator==(const TimedFrame &) const = default;
};

// The operations on the current frame and on which frame is current.
enum class FrameOperation {
    InsertBlank, // a dark frame at the default duration after the current one, made current
    Duplicate,   // a copy of the current frame, duration and all, after it, made current
    Delete,      // removes the current frame unless it is the only one; the next becomes current
                 // (the previous when it was the last)
    MoveEarlier, // swaps the current frame with the one before it; the moved frame stays current
    MoveLater,   // swaps the current frame with the one after it; the moved frame stays current
    GoPrevious,
    GoNext,
    GoFirst,
    GoLast,
};

// One or more frames in order, the index of the current one and the loop setting. Every state a
// Sequence can reach holds at least one frame, at most kMaxFrames, a current index below the
// count and durations in range.
class Sequence {
public:
    // One dark frame at the default duration, loop off.
    Sequence() = default;
    // The given frames, their durations clamped, the first current, loop off. No frames gives one
    // dark frame; frames past kMaxFrames are dropped.
    explicit Sequence(std::vector<TimedFrame> frames);

    std::size_t Count() const { return m_frames.size(); }
    std::size_t Current() const { return m_current; }
    const TimedFrame &At(std::size_t index) const { return m_frames[index]; }
    const DotMatrixFrame &CurrentFrame() const { return m_frames[m_current].frame; }
    int CurrentDuration() const { return m_frames[m_current].durationMs; }
    bool Loop() const { return m_loop; }

    // Replaces the dots of the current frame, its duration kept.
    void SetCurrentFrame(const DotMatrixFrame &frame) { m_frames[m_current].frame = frame; }
    // Replaces frame index (below Count()), its duration clamped into range.
    void SetFrame(std::size_t index, const TimedFrame &frame);
    // Sets the current frame's duration, clamped into range.
    void SetCurrentDuration(int ms);
    void SetLoop(bool loop) { m_loop = loop; }
    // Makes frame index current; an index past the last makes the last current.
    void GoTo(std::size_t index);
    // Inserts the frames of other before frame at (Count() appends them) and makes the first of
    // them current; the loop setting stays. Returns false, with the sequence unchanged, when the
    // result would hold more than kMaxFrames or at is past Count().
    bool Insert(std::size_t at, const Sequence &other);
    // Applies the operation. Returns false, with the sequence unchanged, when it cannot apply:
    // deleting the only frame, moving the first earlier or the last later, going before the
    // first or past the last, or inserting into a sequence of kMaxFrames.
    bool Apply(FrameOperation operation);

    // The operations on a set of frames, given by their indices in any order (repeats count once).
    // Each returns false, with the sequence unchanged, when the set is empty or holds an index
    // past the last; the loop setting always stays.
    // Moves the frames of the set, in their order, to stand together before frame to (Count()
    // puts them at the end); to may be in the set. The frame that was current stays current.
    bool MoveFrames(const std::vector<std::size_t> &indices, std::size_t to);
    // Sets the duration of every frame of the set, clamped into range.
    bool SetDurations(const std::vector<std::size_t> &indices, int ms);
    // Inserts copies of the frames of the set, in their order and with their durations, after
    // the last of them, and makes the first copy current. False when the result would hold more
    // than kMaxFrames.
    bool DuplicateFrames(const std::vector<std::size_t> &indices);
    // Removes the frames of the set. The current frame stays current when it is kept; otherwise
    // the first kept frame after it becomes current, or the last kept frame when none follows.
    // False when the set holds every frame.
    bool DeleteFrames(const std::vector<std::size_t> &indices);

    // Whether both hold the same frames with the same durations, as a file would hold them; the
    // current index and the loop setting are not compared.
    bool SameFrames(const Sequence &other) const { return m_frames == other.m_frames; }
    bool operator==(const Sequence &) const = default;

private:
    std::vector<TimedFrame> m_frames{TimedFrame{}};
    std::size_t m_current = 0;
    bool m_loop = false;
};
