/*
 * Checks that ClockText writes the local time of the whole second through a %H:%M:%S-style
 * pattern, that ClockSequence draws that text as one frame lasting one second, and that NextSecond
 * finds the next whole second.
 */
#include "core/clock_text.h"

#include "core/font.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace std::chrono_literals;

// The time point of a local time, so that the test holds in every time zone.
WallClock::time_point Local(int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 17;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // tm_isdst = -1 lets mktime work out daylight saving time itself; tm_mon counts from zero.
    tm.tm_isdst = -1;
    return WallClock::from_time_t(std::mktime(&tm));
}

TEST(ClockText, WritesTheLocalTimeOfTheWholeSecond) {
    const WallClock::time_point t = Local(9, 5, 59);
    EXPECT_EQ(ClockText("%H:%M:%S", t), "09:05:59");
    // Late in the second is still that second.
    EXPECT_EQ(ClockText("%H:%M:%S", t + 999ms), "09:05:59");
    EXPECT_EQ(ClockText("%H:%M:%S", t + 1s), "09:06:00");
    EXPECT_EQ(ClockText("%d.%m. %M", t), "17.12. 05");
    EXPECT_EQ(ClockText("", t), "");
    // A pattern of exactly kMaxClockText bytes is written out, while one byte more yields an empty
    // text.
    EXPECT_EQ(ClockText(std::string(kMaxClockText, 'x'), t), std::string(kMaxClockText, 'x'));
    EXPECT_EQ(ClockText(std::string(kMaxClockText + 1, 'x'), t), "");
}

TEST(ClockText, TheSequenceIsOneFrameOfASecondDrawnWithTheFont) {
    const WallClock::time_point t = Local(23, 59, 7);
    const Sequence clock = ClockSequence("%H:%M:%S since", t);
    ASSERT_EQ(clock.Count(), 1u);
    DotMatrixFrame expected;
    DrawText(expected, U"23:59:07");
    EXPECT_EQ(clock.At(0).frame, expected);
    EXPECT_EQ(clock.At(0).durationMs, 1000);
    EXPECT_NE(ClockSequence("%H:%M:%S", t + 1s).At(0).frame, expected);
}

TEST(ClockText, TheNextChangeIsTheNextWholeSecond) {
    const WallClock::time_point t = Local(12, 0, 0);
    // Any point inside the second, even 999 ms in, moves on to the same next second.
    for (const auto into : {0ms, 1ms, 500ms, 999ms})
        EXPECT_EQ(NextSecond(t + into), t + 1s) << into.count();
}

} // namespace
