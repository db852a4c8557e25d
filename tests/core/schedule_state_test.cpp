/*
 * A schedule's saved state must be written by FormatSavedSchedule and read back by
 * ParseSavedSchedule unchanged, and a new MessageSchedule restored from it at a later time must
 * export the same state and show the same message. Busy builds such a state by posting messages
 * while advancing a time variable that the schedule reads through its clock lambda. Text that is
 * cut, damaged, of another version or followed by more must be refused.
 */
#include "core/schedule_state.h"

#include "core/font.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using Clock = MessageSchedule::Clock;
using Life = MessageSchedule::Life;
using Priority = MessageSchedule::Priority;

// Frame i draws the text followed by i, "LOW0" to "LOW2" for instance, so the frames of one
// message differ.
Sequence Text(const char *text, int ms, int frames = 1) {
    std::vector<TimedFrame> timed(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const std::string ascii = text + std::to_string(i);
        DrawText(timed[static_cast<std::size_t>(i)].frame,
                 std::u32string(ascii.begin(), ascii.end()));
        timed[static_cast<std::size_t>(i)].durationMs = ms;
    }
    return Sequence(timed);
}

// A schedule caught in the middle of things: one message shows part-way through a frame, one
// was displaced in its turn, one waits, and the idle content is set.
SavedSchedule Busy(Clock::time_point &now) {
    // The clock lambda reads now by reference, so each later advance of now is seen by the
    // schedule.
    MessageSchedule schedule(8, [&] { return now; });
    schedule.SetIdle(Text("IDLE", 700, 2));
    EXPECT_EQ(schedule.Post({"low", Priority::Info, Text("LOW", 300, 3), Life::Times(4), {}}),
              MessageSchedule::PostResult::Added);
    EXPECT_EQ(schedule.Post({"wait", Priority::Info, Text("W", 200), Life::For(1500ms), now + 90s}),
              MessageSchedule::PostResult::Added);
    now += 450ms;
    EXPECT_EQ(schedule.Post(
                  {"alarm", Priority::Alert, Text("AL", 250, 2), Life::UntilWithdrawn(), now + 1h}),
              MessageSchedule::PostResult::Added);
    // The extra 7 microseconds put the saved moment off any millisecond border.
    now += 333ms + 7us;
    // The saved time of 1234567 s appears in the text as "saved 1234567000", which the refusal
    // test replaces.
    return {
        schedule.Export(), {{"wait", "%H:%M"}}, std::chrono::system_clock::time_point(1234567s)};
}

TEST(ScheduleState, TheTextReadsBackAsTheSameStateAndARestoredScheduleGoesOnAlike) {
    Clock::time_point now = Clock::time_point() + 1h;
    const SavedSchedule saved = Busy(now);
    ASSERT_EQ(saved.state.messages.size(), 3u);
    const std::optional<SavedSchedule> read = ParseSavedSchedule(FormatSavedSchedule(saved));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, saved);

    Clock::time_point later = Clock::time_point() + 5h;
    // Restored five hours on, the export must still equal the saved state and the alert must show,
    // so the saved state does not move with the restoring schedule's clock.
    MessageSchedule restored(8, [&] { return later; });
    ASSERT_TRUE(restored.Restore(read->state));
    EXPECT_EQ(restored.Export(), saved.state);
    EXPECT_EQ(restored.ShowingNow().id, "alarm");
}

TEST(ScheduleState, TextThatIsNotOneIsRefused) {
    Clock::time_point now = Clock::time_point() + 1h;
    const std::string good = FormatSavedSchedule(Busy(now));
    // These are the offsets of the first "message " and "clock " lines, so cases can keep the text
    // before them and append hand-written lines.
    const std::size_t message = good.find("\nmessage ") + 1;
    const std::size_t clock = good.find("\nclock ") + 1;
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // The cases are empty text, another version in the first line, the last character cut,
    // malformed message or clock lines, text after the end, and bad values in two fields.
    const std::string cases[] = {
        "",
        "orvaned-state 2\n" + good.substr(good.find('\n') + 1),
        good.substr(0, good.size() - 1),
        good.substr(0, message) + "message x info forever - 0 0 0 0 1\n",
        good.substr(0, message) + "message x info forever - 0 0 0 0 0\n",
        good.substr(0, message) + "message x info forever - 2 0 0 0 1\n" + std::string(200, '0') +
            "\n",
        good.substr(0, message) + "message x urgent forever - 0 0 0 0 1\n" +
            good.substr(good.find('\n', message) + 1, 201),
        good.substr(0, clock) + "clock bad/id %H\n",
        good.substr(0, clock) + "clock noformat\n",
        good + "tail\n",
        replaced("repeat=", "repeat=x"),
        replaced("saved 1234567000", "saved soon"),
    };
    for (const std::string &text : cases)
        EXPECT_FALSE(ParseSavedSchedule(text)) << text.substr(0, 300);
}

} // namespace
