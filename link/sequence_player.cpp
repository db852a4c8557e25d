/*
 * Plays a sequence against one looping PlaybackSchedule. It waits for each step's start and
 * uploads the frame the schedule gives for it, counting steps up to passes times the frame count.
 */
#include "link/sequence_player.h"

PlayOutcome PlaySequence(SerialPort &port, const Sequence &sequence, std::uint64_t passes,
                         const PlaybackSchedule::Now &now, const WaitUntil &wait) {
    // The schedule loops, and the pass count decides where playback ends.
    Sequence timing = sequence;
    timing.GoTo(0);
    timing.SetLoop(true);
    const PlaybackSchedule schedule(timing, now);
    // passes 0 gives steps 0, which the loop takes as no end; 2 passes of 3 frames give 6 steps.
    const std::uint64_t steps = passes * sequence.Count();

    PlayOutcome outcome;
    for (std::uint64_t step = 0; passes == 0 || step < steps; ++step) {
        if (!wait(schedule.StartOf(step))) {
            outcome.stopped = true;
            return outcome;
        }
        outcome.last = UploadFrame(port, sequence.At(*schedule.FrameOf(step)).frame);
        ++outcome.sent;
        if (outcome.last.untaken != 0)
            return outcome;
    }
    outcome.stopped = !wait(schedule.StartOf(steps));
    return outcome;
}
