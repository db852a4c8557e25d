#include "link/sequence_player.h"
#include "link/stream_decoder.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = PlaybackSchedule::Clock;

// Frames of 100, 250 and 40 ms, told apart by the code of their first column.
Sequence ThreeFrames() {
    std::vector<TimedFrame> frames;
    for (const int ms : {100, 250, 40}) {
        DotMatrixFrame frame;
        frame.DecodeColumn(0, 0, static_cast<ColumnCode>(ms & 0xFE));
        frames.push_back({frame, ms});
    }
    Sequence sequence(frames);
    // Playback starts at the first frame whatever is current.
    sequence.GoTo(2);
    return sequence;
}

// The frames the port sent, decoded at the master end.
std::vector<DotMatrixFrame> Received(const PseudoTerminal &pty) {
    StreamDecoder decoder;
    std::vector<DotMatrixFrame> frames;
    for (const std::uint8_t byte : pty.ReadMaster(100000, 200ms))
        if (decoder.Feed(byte).kind == DecoderEvent::Kind::Frame)
            frames.push_back(decoder.Frame());
    return frames;
}

// A clock the test moves: every wait wakes late by `lateness` after the time it was given, and
// after `stopAt` waits (counting from 1) a wait is cut short.
struct LateWaits {
    Clock::time_point now = Clock::time_point() + 1h;
    Clock::duration lateness = 30ms;
    std::size_t stopAt = 0;
    std::vector<Clock::duration> asked;

    PlaybackSchedule::Now Reader() {
        return [this] { return now; };
    }
    WaitUntil Waiter() {
        const Clock::time_point start = now;
        return [this, start](Clock::time_point until) {
            asked.push_back(until - start);
            if (asked.size() == stopAt)
                return false;
            now = std::max(now, until) + lateness;
            return true;
        };
    }
};

struct PlayCase {
    const char *name;
    std::uint64_t passes;
    // 0: no wait is cut short.
    std::size_t stopAt;
    std::uint64_t sent;
    bool stopped;
};

// Every frame goes out in order at its time on the schedule, however late the waits before it
// woke, and the last frame's duration is waited out; a cut wait stops playback before the next
// frame.
TEST(SequencePlayerTest, EachFrameGoesAtItsTimeFromTheStart) {
    const Sequence sequence = ThreeFrames();
    const PlayCase cases[] = {
        {"one pass", 1, 0, 3, false},
        {"two passes", 2, 0, 6, false},
        {"stopped before the third frame", 1, 3, 2, true},
        {"stopped while the last frame shows", 1, 4, 3, true},
        {"for ever, until stopped", 0, 8, 7, true},
    };
    for (const PlayCase &c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        SerialPort port;
        ASSERT_EQ(OpenPort(port.handle, pty.Device(), kDisplayBaud, false), 0u);
        LateWaits clock;
        clock.stopAt = c.stopAt;
        const PlayOutcome outcome =
            PlaySequence(port, sequence, c.passes, clock.Reader(), clock.Waiter());
        ClosePort(port.handle);

        EXPECT_EQ(outcome.sent, c.sent);
        EXPECT_EQ(outcome.stopped, c.stopped);
        EXPECT_EQ(outcome.last, UploadOutcome{});
        const std::vector<DotMatrixFrame> got = Received(pty);
        ASSERT_EQ(got.size(), c.sent);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], sequence.At(i % 3).frame) << "frame " << i;
        // Starts at 0, 100, 350 ms, then 390 for the next pass or the end.
        const std::vector<Clock::duration> starts{0ms,   100ms, 350ms, 390ms,
                                                  490ms, 740ms, 780ms, 880ms};
        const std::size_t waits = c.stopAt != 0 ? c.stopAt : c.sent + 1;
        EXPECT_EQ(clock.asked,
                  std::vector<Clock::duration>(starts.begin(), starts.begin() + waits));
    }
}

// The display went away: the first frame it did not take ends playback, with what went wrong.
TEST(SequencePlayerTest, AFrameTheDisplayDidNotTakeEndsPlayback) {
    PseudoTerminal pty;
    SerialPort port;
    ASSERT_EQ(OpenPort(port.handle, pty.Device(), kDisplayBaud, false), 0u);
    pty.CloseMaster();
    LateWaits clock;
    const PlayOutcome outcome =
        PlaySequence(port, ThreeFrames(), 0, clock.Reader(), clock.Waiter());
    ClosePort(port.handle);
    EXPECT_EQ(outcome.sent, 1u);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.last.untaken, kUploadBytes);
    EXPECT_TRUE(outcome.last.deviceGone);
    EXPECT_EQ(clock.asked.size(), 1u);
}

} // namespace
