#pragma once

#include "core/playback_schedule.h"
#include "core/sequence.h"
#include "link/display_protocol.h"
#include "link/serial_port.h"

#include <cstdint>
#include <functional>

// Sends a sequence to the display frame by frame, each at its time.

// How a playback ended.
struct PlayOutcome {
    // The frames uploaded, the last one whole or not.
    std::uint64_t sent = 0;
    // The wait before a frame, or after the last one, was cut short.
    bool stopped = false;
    // The upload of the last frame sent (all zero when none was).
    UploadOutcome last;
};

// Waits until the given time; returns false when the wait was cut short and playback must stop.
using WaitUntil = std::function<bool(PlaybackSchedule::Clock::time_point)>;

// Plays the frames of sequence from its first one, passes times over (0: for ever), each through
// UploadFrame. Every upload starts at its time on one schedule made at the start (durations
// counted from the start, not from the frame before, so a late upload delays none after it); a
// frame whose time has passed is sent at once, never skipped. After the last frame its duration
// is waited out, so a playback lasts as long as its frames. Playback stops between two frames
// when wait returns false, and after the first upload that the display did not take whole
// (untaken bytes). now is the clock the schedule reads; wait is given each start in turn.
PlayOutcome PlaySequence(SerialPort &port, const Sequence &sequence, std::uint64_t passes,
                         const PlaybackSchedule::Now &now, const WaitUntil &wait);
