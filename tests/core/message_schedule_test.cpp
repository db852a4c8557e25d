/*
 * Checks MessageSchedule, which chooses what to show from a bounded queue by priority and by
 * turns, against scripted timelines run on a clock the test moves by hand. Each scenario is a list
 * of timed steps that a Timeline applies in order. It posts sequences whose frames are told apart
 * by a mark, and it checks what shows, when it next changes, what life is left and how the queue
 * is ordered. The same scenarios run again with the schedule exported and restored before every
 * step, to check that Export and Restore carry the whole future. Further tests cover time away,
 * capacity changes and refused restores.
 */
#include "core/message_schedule.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using Clock = MessageSchedule::Clock;
using Life = MessageSchedule::Life;
using PostResult = MessageSchedule::PostResult;
using State = MessageSchedule::State;

constexpr auto kBackground = MessageSchedule::Priority::Background;
constexpr auto kInfo = MessageSchedule::Priority::Info;
constexpr auto kAlert = MessageSchedule::Priority::Alert;
// A life that is not used up by passes or by time; in the scenarios such a message goes only
// through Withdraw, Clear or expiry.
const Life kForever = Life::UntilWithdrawn();
// Showing's next when nothing is due to change.
constexpr std::nullopt_t kStill = std::nullopt;

// Every step time, expiry and expected next change below is an offset from this point.
const Clock::time_point kStart = Clock::time_point() + 1h;

// A clock that stands still until the test moves it.
struct TestClock {
    Clock::time_point now = kStart;
    // The reader captures this clock, not its time. Moving now therefore moves what every holder
    // of the reader sees, copies of a schedule included, and the clock must outlive them.
    MessageSchedule::Now Reader() {
        return [this] { return now; };
    }
};

// Frames of the given durations, loop off. Frame i lights dot 40 + i and dot mark, so that the
// frames of one sequence differ from each other and from those of a sequence of another mark.
Sequence Frames(const std::vector<int> &durations, int mark = 0) {
    // Indexes run cell by cell, then row, then column. With 7 rows and 5 columns, dot 40 is cell
    // 1, row 1, column 0.
    const auto light = [](DotMatrixFrame &frame, int index) {
        frame.Set(index / (kRows * kColumns), index / kColumns % kRows, index % kColumns, 1);
    };
    std::vector<TimedFrame> frames;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        TimedFrame timed{{}, durations[i]};
        light(timed.frame, 40 + static_cast<int>(i));
        // mark % 40 stays within dots 0 to 39, apart from the 40 + i dots, so both the frame's
        // place and the sequence it came from show in the dots. Marks 40 apart would look the
        // same.
        light(timed.frame, mark % 40);
        frames.push_back(timed);
    }
    return Sequence(frames);
}

// The steps of a timeline, each at a time from the start.
struct Post {
    std::string id;
    MessageSchedule::Priority priority;
    std::vector<int> frames;
    Life life = kForever;
    // An offset from kStart, turned into a time point when posted; none posts no expiry.
    std::optional<milliseconds> expiry = std::nullopt;
    // The answer Post must give; only Added and Replaced are recorded as posted.
    PostResult result = PostResult::Added;
};
struct Withdraw {
    std::string id;
    // Whether Withdraw must report the id as found.
    bool found = true;
};
struct Clear {};
struct Idle {
    // Durations of the idle sequence, posted with a fresh mark like any message.
    std::vector<int> frames;
};
struct MinimumTurn {
    milliseconds minimum;
};
// What shows: the id (empty for the idle content), the frame, and when it changes next.
struct Shows {
    std::string id;
    std::size_t frame;
    // An offset from kStart, or kStill when nothing is due to change.
    std::optional<milliseconds> next;
};
// What is left of a message's life.
struct Lives {
    std::string id;
    // Compared with the Queued entry's remaining life for that id.
    Life remaining;
};
// The queue's ids in the order it lists them.
struct Lists {
    std::vector<std::string> ids;
};
using Action = std::variant<Post, Withdraw, Clear, Idle, MinimumTurn, Shows, Lives, Lists>;

struct Step {
    // The offset from kStart at which the clock is set before the action runs.
    milliseconds at;
    Action action;
};

struct Scenario {
    const char *name;
    std::vector<Step> steps;
    // How many messages the schedule may hold; the last scenario uses 2 to reach a full queue.
    std::size_t capacity = 8;
};

// A schedule on its own clock, with what was posted to it, to check its answers against.
class Timeline {
public:
    // m_clock is declared before m_schedule, so it is built first and its reader can be handed to
    // the schedule here.
    explicit Timeline(std::size_t capacity) : m_schedule(capacity, m_clock.Reader()) {}
    // The schedule's reader points at this timeline's own clock, so a copy would read the wrong
    // clock.
    Timeline(const Timeline &) = delete;

    // Goes on from where other stands, through a schedule restored from other's export.
    void PickUp(Timeline &other) {
        // The clock and the test's records are copied, but the schedule's state comes only through
        // Export and Restore, so anything Export leaves out shows up as a different answer later.
        m_clock.now = other.m_clock.now;
        // The minimum turn is set apart from Restore, so the test does not count on the export
        // carrying it.
        m_schedule.SetMinimumTurn(other.m_minimumTurn);
        m_minimumTurn = other.m_minimumTurn;
        m_posted = other.m_posted;
        m_idle = other.m_idle;
        m_marks = other.m_marks;
        ASSERT_TRUE(m_schedule.Restore(other.m_schedule.Export()));
    }

    void Run(const std::vector<Step> &steps, std::size_t from = 0) {
        for (std::size_t i = from; i < steps.size(); ++i) {
            SCOPED_TRACE(::testing::Message()
                         << "step " << i << " at " << steps[i].at.count() << " ms");
            // Steps must not go back in time; the clock only moves forward.
            ASSERT_GE(kStart + steps[i].at, m_clock.now) << "steps in time order";
            m_clock.now = kStart + steps[i].at;
            // Each action type goes to its own Do overload.
            std::visit([this](const auto &action) { Do(action); }, steps[i].action);
        }
    }

private:
    void Do(const Post &post) {
        // Each post takes a new mark, so a replacement's frames differ from the frames it replaced
        // and the dots check can tell them apart.
        const Sequence sequence = Frames(post.frames, ++m_marks);
        std::optional<Clock::time_point> expiry;
        if (post.expiry)
            expiry = kStart + *post.expiry;
        EXPECT_EQ(m_schedule.Post({post.id, post.priority, sequence, post.life, expiry}),
                  post.result)
            << "post " << post.id;
        // Refused posts are not recorded, so the dots expected for that id stay those of the
        // message still queued.
        if (post.result == PostResult::Added || post.result == PostResult::Replaced)
            m_posted[post.id] = sequence;
    }
    void Do(const Withdraw &withdraw) {
        EXPECT_EQ(m_schedule.Withdraw(withdraw.id), withdraw.found) << "withdraw " << withdraw.id;
    }
    void Do(const Clear &) { m_schedule.Clear(); }
    void Do(const Idle &idle) {
        m_idle = Frames(idle.frames, ++m_marks);
        m_schedule.SetIdle(m_idle);
    }
    void Do(const MinimumTurn &turn) {
        m_minimumTurn = turn.minimum;
        m_schedule.SetMinimumTurn(turn.minimum);
    }
    void Do(const Shows &want) {
        const MessageSchedule::Showing showing = m_schedule.ShowingNow();
        EXPECT_EQ(showing.id, want.id);
        EXPECT_EQ(showing.frame, want.frame);
        std::optional<Clock::time_point> next;
        if (want.next)
            next = kStart + *want.next;
        EXPECT_EQ(showing.next, next) << "next change of " << want.id;
        // For an id never posted, operator[] inserts an empty sequence, which the frame < Count
        // test below then skips.
        const Sequence &sequence = want.id.empty() ? m_idle : m_posted[want.id];
        // The dots are compared only when the id matches, so a wrong id fails once above and not
        // again here.
        if (showing.id == want.id && showing.frame < sequence.Count()) {
            EXPECT_EQ(showing.dots, sequence.At(showing.frame).frame) << "the frame's dots";
        }
        CheckNextIsExact(showing);
    }
    void Do(const Lives &want) {
        // Only the first queued entry with the id is checked; finding none is a failure.
        for (const MessageSchedule::Queued &queued : m_schedule.Queue())
            if (queued.id == want.id) {
                EXPECT_EQ(queued.remaining, want.remaining) << "life of " << want.id;
                return;
            }
        ADD_FAILURE() << want.id << " is not queued";
    }
    void Do(const Lists &want) {
        const std::string showing = m_schedule.ShowingNow().id;
        std::vector<std::string> ids;
        for (const MessageSchedule::Queued &queued : m_schedule.Queue()) {
            ids.push_back(queued.id);
            // Only the entry whose id is showing may be flagged as showing; while the idle content
            // shows, the id is empty, so none is.
            EXPECT_EQ(queued.showing, queued.id == showing) << queued.id;
        }
        EXPECT_EQ(ids, want.ids);
    }

    // On a copy, so the timeline goes on undisturbed: what shows holds to just before next and
    // changes at next; with no next, it holds far on.
    void CheckNextIsExact(const MessageSchedule::Showing &showing) {
        // The copy keeps the same reader, so moving m_clock here moves the copy's time too. The
        // original is not asked while the clock is moved, and the time is put back at the end.
        MessageSchedule copy = m_schedule;
        const Clock::time_point now = m_clock.now;
        const auto same = [&](const MessageSchedule::Showing &later) {
            return later.id == showing.id && later.frame == showing.frame;
        };
        if (showing.next) {
            // One nanosecond before next the same id and frame must still show, and at next they
            // must not. This makes next the exact time of the change, not just a bound.
            m_clock.now = *showing.next - 1ns;
            EXPECT_TRUE(same(copy.ShowingNow())) << "a change before next";
            m_clock.now = *showing.next;
            EXPECT_FALSE(same(copy.ShowingNow())) << "no change at next";
        } else {
            // With no next, the same id and frame must still show a thousand hours on, which
            // stands for never.
            m_clock.now += 1000h;
            EXPECT_TRUE(same(copy.ShowingNow())) << "a change with no next";
        }
        m_clock.now = now;
    }

    TestClock m_clock;
    MessageSchedule m_schedule;
    // Mirrors the schedule's minimum turn so PickUp can pass it on; 2 s is the value the scenarios
    // expect when no MinimumTurn step is given.
    Clock::duration m_minimumTurn = 2s;
    std::map<std::string, Sequence> m_posted;
    // The idle sequence last set; it stays empty until an Idle step.
    Sequence m_idle;
    // Counts posts and idle changes, giving each sequence a new mark.
    int m_marks = 0;
};

// Each scenario runs on a fresh Timeline with capacity 8 unless one is given, and every Shows also
// checks the exact time of the next change. For a worked turn, take the pass-repetition case: a's
// pass of 300 + 400 = 700 ms is short of the 2 s minimum, so its turn is 3 passes (2100 ms) and
// b's is 4 of 500 ms, ending at 4100. With a 1 s minimum a takes 2 passes, so 4100 + 1400 = 5500.
// With 0, a takes one pass: 6500 + 700 = 7200.
const Scenario kScenarios[] = {
    {"idle content shows with nothing queued, blank by default, from its start each time",
     {
         {0ms, Shows{"", 0, kStill}},
         {0ms, Idle{{100, 200}}},
         {0ms, Shows{"", 0, 100ms}},
         {150ms, Shows{"", 1, 300ms}},
         {300ms, Shows{"", 0, 400ms}},
         {300ms, Post{"a", kInfo, {1000}}},
         {300ms, Shows{"a", 0, kStill}},
         {350ms, Withdraw{"a"}},
         {350ms, Shows{"", 0, 450ms}},
         {360ms, Withdraw{"a", false}},
     }},
    {"the highest priority shows; the ones below resume as those above go",
     {
         {0ms, Post{"bg", kBackground, {500}}},
         {0ms, Shows{"bg", 0, kStill}},
         {100ms, Post{"info", kInfo, {500}}},
         {100ms, Shows{"info", 0, kStill}},
         {200ms, Post{"fg", MessageSchedule::Priority::Foreground, {500}}},
         {200ms, Shows{"fg", 0, kStill}},
         {300ms, Post{"alert", kAlert, {500}}},
         {300ms, Shows{"alert", 0, kStill}},
         {400ms, Post{"info2", kInfo, {500}}},
         {400ms, Shows{"alert", 0, kStill}},
         {500ms, Withdraw{"alert"}},
         {500ms, Shows{"fg", 0, kStill}},
         // info had 100 ms of its turn before fg came: its turn is whole passes to 2 s.
         {600ms, Withdraw{"fg"}},
         {600ms, Shows{"info", 0, 2600ms}},
         {2600ms, Shows{"info2", 0, 4600ms}},
         {4600ms, Shows{"info", 0, 6600ms}},
         {4700ms, Withdraw{"info"}},
         {4700ms, Shows{"info2", 0, kStill}},
         {4800ms, Withdraw{"info2"}},
         {4800ms, Shows{"bg", 0, kStill}},
     }},
    {"equal priorities take turns: a pass longer than the minimum is a turn of one pass",
     {
         {0ms, Post{"a", kInfo, {1500, 1000}}},
         {0ms, Post{"b", kInfo, {3000}}},
         {0ms, Shows{"a", 0, 1500ms}},
         {1500ms, Shows{"a", 1, 2500ms}},
         {2500ms, Shows{"b", 0, 5500ms}},
         {5500ms, Shows{"a", 0, 7000ms}},
         {8000ms, Shows{"b", 0, 11000ms}},
     }},
    {"a pass shorter than the minimum repeats until the minimum, in whole passes",
     {
         {0ms, Post{"a", kInfo, {300, 400}}},
         {0ms, Post{"b", kInfo, {500}}},
         {0ms, Shows{"a", 0, 300ms}},
         {300ms, Shows{"a", 1, 700ms}},
         {700ms, Shows{"a", 0, 1000ms}},
         {1750ms, Shows{"a", 1, 2100ms}},
         {2100ms, Shows{"b", 0, 4100ms}},
         {4100ms, MinimumTurn{1000ms}},
         {4100ms, Shows{"a", 0, 4400ms}},
         {5100ms, Shows{"a", 1, 5500ms}},
         {5500ms, Shows{"b", 0, 6500ms}},
         {6500ms, MinimumTurn{0ms}},
         {6500ms, Shows{"a", 0, 6800ms}},
         {7200ms, Shows{"b", 0, 7700ms}},
     }},
    {"a message alone repeats its passes; one that joins it gets the next pass end",
     {
         {0ms, Post{"a", kInfo, {400, 600}}},
         {0ms, Shows{"a", 0, 400ms}},
         {1000ms, Shows{"a", 0, 1400ms}},
         {5300ms, Post{"b", kInfo, {500}}},
         {5300ms, Shows{"a", 0, 5400ms}},
         {5400ms, Shows{"a", 1, 6000ms}},
         {6000ms, Shows{"b", 0, 8000ms}},
     }},
    {"an alert interrupts; the message resumes at the frame it reached, its time kept",
     {
         {0ms, Post{"a", kInfo, {100, 200, 300}, Life::For(1000ms)}},
         {250ms, Shows{"a", 1, 300ms}},
         {250ms, Post{"x", kAlert, {400}, Life::Once()}},
         {250ms, Shows{"x", 0, 650ms}},
         {250ms, Lives{"a", Life::For(750ms)}},
         {650ms, Lives{"a", Life::For(750ms)}},
         {650ms, Shows{"a", 1, 850ms}},
         {850ms, Shows{"a", 2, 1150ms}},
         {1150ms, Shows{"a", 0, 1250ms}},
         {1250ms, Shows{"a", 1, 1400ms}},
         {1400ms, Shows{"", 0, kStill}},
     }},
    {"N passes: the pass under way counts as one, and waiting spends none",
     {
         {0ms, Post{"a", kInfo, {100, 100}, Life::Times(2)}},
         {150ms, Shows{"a", 1, 200ms}},
         {150ms, Lives{"a", Life::Times(2)}},
         {150ms, Post{"x", kAlert, {1000}, Life::For(500ms)}},
         {150ms, Shows{"x", 0, 650ms}},
         {650ms, Shows{"a", 1, 750ms}},
         {700ms, Lives{"a", Life::Times(2)}},
         {750ms, Shows{"a", 0, 850ms}},
         {750ms, Lives{"a", Life::Times(1)}},
         {850ms, Shows{"a", 1, 950ms}},
         {950ms, Shows{"", 0, kStill}},
     }},
    {"an interrupted turn goes on with the time it had shown",
     {
         {0ms, Post{"a", kInfo, {500}}},
         {0ms, Post{"b", kInfo, {500}}},
         {0ms, Shows{"a", 0, 2000ms}},
         {1200ms, Post{"x", kAlert, {300}, Life::Once()}},
         {1200ms, Shows{"x", 0, 1500ms}},
         {1500ms, Shows{"a", 0, 2500ms}},
         {2500ms, Shows{"b", 0, 4500ms}},
     }},
    {"for a time, counting only the time it shows",
     {
         {0ms, Post{"a", kInfo, {1000}, Life::For(3000ms)}},
         {0ms, Post{"b", kInfo, {1000}}},
         {0ms, Shows{"a", 0, 2000ms}},
         {2000ms, Shows{"b", 0, 4000ms}},
         {3000ms, Lives{"a", Life::For(1000ms)}},
         {4000ms, Shows{"a", 0, 5000ms}},
         {5000ms, Shows{"b", 0, kStill}},
         {5000ms, Lists{{"b"}}},
     }},
    {"replacing the message that shows keeps it at its frame and in its turn",
     {
         {0ms, Post{"a", kInfo, {100, 100, 100, 100}}},
         {0ms, Post{"b", kInfo, {1000}}},
         {250ms, Shows{"a", 2, 300ms}},
         {250ms,
          Post{"a", kInfo, {100, 100, 100, 100, 100, 100}, kForever, {}, PostResult::Replaced}},
         {250ms, Shows{"a", 2, 300ms}},
         {550ms, Shows{"a", 5, 600ms}},
         // The new sequence has no frame 5.
         {550ms, Post{"a", kInfo, {200, 200}, kForever, {}, PostResult::Replaced}},
         {550ms, Shows{"a", 0, 750ms}},
         {2150ms, Shows{"b", 0, 4150ms}},
     }},
    {"replacing with a frame shorter than the time shown of it moves on at once",
     {
         {0ms, Post{"a", kInfo, {100, 100, 100, 100}}},
         {280ms, Post{"a", kInfo, {100, 100, 50, 100}, kForever, {}, PostResult::Replaced}},
         {280ms, Shows{"a", 3, 380ms}},
         {380ms, Shows{"a", 0, 480ms}},
     }},
    {"replacing a waiting message keeps its place in the line",
     {
         {0ms, Post{"a", kInfo, {2000}}},
         {0ms, Post{"b", kInfo, {2000}}},
         {0ms, Post{"c", kInfo, {2000}}},
         {1000ms, Post{"b", kInfo, {1000, 1000}, kForever, {}, PostResult::Replaced}},
         {1000ms, Lists{{"a", "b", "c"}}},
         {2000ms, Shows{"b", 0, 3000ms}},
         {3000ms, Shows{"b", 1, 4000ms}},
         {4000ms, Shows{"c", 0, 6000ms}},
         {6000ms, Shows{"a", 0, 8000ms}},
     }},
    {"replacing an interrupted message keeps the frame it reached",
     {
         {0ms, Post{"a", kInfo, {100, 100, 100}}},
         {150ms, Post{"x", kAlert, {1000}}},
         {200ms, Post{"a", kInfo, {100, 100, 100, 100}, kForever, {}, PostResult::Replaced}},
         {200ms, Shows{"x", 0, kStill}},
         {300ms, Withdraw{"x"}},
         {300ms, Shows{"a", 1, 400ms}},
         {400ms, Shows{"a", 2, 500ms}},
     }},
    {"a replacement of another priority rises at once or gives way",
     {
         {0ms, Post{"a", kInfo, {400, 400}}},
         {0ms, Post{"b", kInfo, {1000}}},
         {500ms, Post{"a", kAlert, {400, 400}, kForever, {}, PostResult::Replaced}},
         {500ms, Shows{"a", 1, 800ms}},
         {600ms, Post{"a", kBackground, {400, 400}, kForever, {}, PostResult::Replaced}},
         {600ms, Shows{"b", 0, kStill}},
         {700ms, Withdraw{"b"}},
         {700ms, Shows{"a", 1, 1100ms}},
         {700ms, Post{"c", kInfo, {1000}}},
         // a's turn is under way at Background: c waits behind it there.
         {800ms, Post{"c", kBackground, {1000}, kForever, {}, PostResult::Replaced}},
         {800ms, Lists{{"a", "c"}}},
         {800ms, Shows{"a", 1, 1200ms}},
         {2800ms, Shows{"c", 0, 4800ms}},
     }},
    {"the queue lists the highest priority first, each in the order of its turns",
     {
         {0ms, Post{"a", kInfo, {1000}}},
         {0ms, Post{"c", kInfo, {1000}}},
         {0ms, Post{"b", kBackground, {1000}}},
         {0ms, Post{"d", kAlert, {1000}}},
         {0ms, Lists{{"d", "a", "c", "b"}}},
         {0ms, Withdraw{"d"}},
         {2000ms, Lists{{"c", "a", "b"}}},
         // b keeps its place in the line, before a, whose turn ended.
         {2500ms, Post{"b", kInfo, {1000}, kForever, {}, PostResult::Replaced}},
         {2500ms, Lists{{"c", "b", "a"}}},
         {4000ms, Shows{"b", 0, 6000ms}},
     }},
    {"expiry while showing and while waiting",
     {
         {0ms, Post{"a", kInfo, {1000}, kForever, 2500ms}},
         {0ms, Post{"b", kInfo, {1000}, kForever, 1500ms}},
         {0ms, Post{"c", kInfo, {1000}}},
         {0ms, Shows{"a", 0, 2000ms}},
         {1500ms, Lists{{"a", "c"}}},
         // a expires before c's turn could end: nothing will change.
         {2000ms, Shows{"c", 0, kStill}},
         {2500ms, Lists{{"c"}}},
         {5000ms, Post{"d", kAlert, {300, 300}, kForever, 5400ms}},
         {5000ms, Shows{"d", 0, 5300ms}},
         {5300ms, Shows{"d", 1, 5400ms}},
         {5400ms, Shows{"c", 0, kStill}},
     }},
    {"a rival that expires at the turn's end takes no turn",
     {
         {0ms, Post{"x", kInfo, {1000}}},
         {0ms, Post{"y", kInfo, {1000}, kForever, 2000ms}},
         {0ms, Shows{"x", 0, kStill}},
         {2000ms, Shows{"x", 0, kStill}},
         {2000ms, Lists{{"x"}}},
     }},
    {"clear and withdraw leave the idle content",
     {
         {0ms, Idle{{500, 500}}},
         {0ms, Post{"a", kInfo, {100}}},
         {0ms, Post{"b", kAlert, {100}}},
         {100ms, Clear{}},
         {100ms, Shows{"", 0, 600ms}},
         {100ms, Lists{{}}},
         {200ms, Withdraw{"a", false}},
         // The idle content changes at the frame it had reached.
         {700ms, Idle{{500, 500, 500}}},
         {700ms, Shows{"", 1, 1100ms}},
     }},
    {"a post past the bound or without a life is refused, nothing changed",
     {
         {0ms, Post{"a", kInfo, {1000}, kForever, 3000ms}},
         {0ms, Post{"b", kBackground, {1000}}},
         {0ms, Post{"c", kAlert, {1000}, kForever, {}, PostResult::Full}},
         {0ms, Shows{"a", 0, 3000ms}},
         {1000ms, Post{"a", kInfo, {500}, kForever, 3000ms, PostResult::Replaced}},
         {1000ms, Post{"", kAlert, {500}, kForever, {}, PostResult::EmptyId}},
         {1000ms, Post{"b", kAlert, {500}, Life::Times(0), {}, PostResult::EmptyLife}},
         {1000ms, Post{"b", kAlert, {500}, Life::For(0ms), {}, PostResult::EmptyLife}},
         {1000ms, Post{"b", kAlert, {500}, kForever, 1000ms, PostResult::Expired}},
         {1000ms, Lists{{"a", "b"}}},
         {1000ms, Lives{"b", kForever}},
         {1000ms, Shows{"a", 0, 3000ms}},
         // a's expiry frees its place.
         {3000ms, Post{"c", kAlert, {1000}}},
         {3000ms, Shows{"c", 0, kStill}},
         {3000ms, Lists{{"c", "b"}}},
     },
     2},
};

// Each scenario gets a new timeline, so no state passes from one scenario to the next.
TEST(MessageSchedule, Timelines) {
    for (const Scenario &scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        Timeline timeline(scenario.capacity);
        timeline.Run(scenario.steps);
    }
}

// Exported before each step and restored in a new schedule, the state goes on as the old one would
// have: the same steps give the same answers.
TEST(MessageSchedule, RestoredStateHasTheSameFuture) {
    for (const Scenario &scenario : kScenarios) {
        // split runs from 0, which restores a schedule that has done nothing, up to the step
        // count, which restores after the last step.
        for (std::size_t split = 0; split <= scenario.steps.size(); ++split) {
            SCOPED_TRACE(::testing::Message()
                         << scenario.name << ", restored before step " << split);
            Timeline before(scenario.capacity);
            std::vector<Step> first(scenario.steps.begin(), scenario.steps.begin() + split);
            before.Run(first);
            Timeline after(scenario.capacity);
            // The restored schedule picks up at the time and minimum turn where the first one
            // stopped.
            after.PickUp(before);
            after.Run(scenario.steps, split);
        }
    }
}

TEST(MessageSchedule, TimeAwayCountsAgainstExpiryOnly) {
    TestClock clock;
    // a is posted first at the same priority as b, so a shows; it spends its For(10s) life only
    // while showing.
    MessageSchedule schedule(4, clock.Reader());
    ASSERT_EQ(schedule.Post({"a", kInfo, Frames({1000}), Life::For(10s), kStart + 5s}),
              PostResult::Added);
    ASSERT_EQ(schedule.Post({"b", kInfo, Frames({1000}), kForever, kStart + 9s}),
              PostResult::Added);
    clock.now += 1s;
    // The export is taken at kStart + 1 s, when a has shown for 1 s.
    const State state = schedule.Export();

    struct Case {
        Clock::duration away;
        std::vector<std::string> ids;
        std::vector<std::optional<Clock::time_point>> expiries;
    };
    // Time away moves every expiry earlier from the current time: 3 s brings a to kStart + 2 s. At
    // 4 s, a's expiry falls at the current time, and an expiry reached at that time removes it. A
    // negative time away changes nothing.
    const Case cases[] = {
        {0s, {"a", "b"}, {kStart + 5s, kStart + 9s}},
        {3s, {"a", "b"}, {kStart + 2s, kStart + 6s}},
        {4s, {"b"}, {kStart + 5s}},
        {-2s, {"a", "b"}, {kStart + 5s, kStart + 9s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "away " << c.away.count());
        MessageSchedule restored(4, clock.Reader());
        // The clock still reads kStart + 1 s, so time away changes expiries only through the away
        // argument.
        ASSERT_TRUE(restored.Restore(state, c.away));
        std::vector<std::string> ids;
        std::vector<std::optional<Clock::time_point>> expiries;
        for (const MessageSchedule::Queued &queued : restored.Queue()) {
            ids.push_back(queued.id);
            expiries.push_back(queued.expiry);
            // Time away never spends a life: a keeps 10 − 1 = 9 s and b stays forever.
            EXPECT_EQ(queued.remaining, queued.id == "a" ? Life::For(9s) : kForever);
        }
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(expiries, c.expiries);
    }
}

TEST(MessageSchedule, TheCapacityChangesOnlyToWhatHoldsTheQueue) {
    TestClock clock;
    MessageSchedule schedule(3, clock.Reader());
    ASSERT_EQ(schedule.Post({"a", kInfo, Frames({1000}), kForever}), PostResult::Added);
    ASSERT_EQ(schedule.Post({"b", kInfo, Frames({1000}), kForever, kStart + 1s}),
              PostResult::Added);
    // Neither 1 nor 0 can hold the two queued messages, so both are refused and the capacity stays
    // 3.
    EXPECT_FALSE(schedule.SetCapacity(1));
    EXPECT_FALSE(schedule.SetCapacity(0));
    EXPECT_EQ(schedule.Capacity(), 3u);
    // b expires by the time the capacity is set: one message is left.
    clock.now += 1s;
    // At kStart + 1 s b's expiry is reached, so only a counts and a capacity of 1 holds it.
    EXPECT_TRUE(schedule.SetCapacity(1));
    // A new id needs a free place and the single place is taken.
    EXPECT_EQ(schedule.Post({"c", kInfo, Frames({1000}), kForever}), PostResult::Full);
    // Replacing a queued id needs no new place, so it is accepted even at a full queue.
    EXPECT_EQ(schedule.Post({"a", kInfo, Frames({500}), kForever}), PostResult::Replaced);
}

TEST(MessageSchedule, RestoreRefusesStatesNoExportGives) {
    TestClock clock;
    MessageSchedule source(3, clock.Reader());
    source.Post({"a", kInfo, Frames({100, 100})});
    source.Post({"b", kInfo, Frames({100})});
    source.SetIdle(Frames({100}));
    // At 50 ms a is on frame 0, 50 ms into its 100 ms duration, with its turn under way.
    clock.now += 50ms;
    const State good = source.Export();
    // The two-turns case depends on a's turn being under way in the export.
    ASSERT_TRUE(good.messages[0].inTurn);

    struct Case {
        const char *name;
        std::function<void(State &)> spoil;
    };
    // Each case breaks one rule of an exported state. There are 4 messages for a capacity of 3, a
    // has 2 frames so frame 2 is past its end, a time into the frame equal to frame 0's 100 ms is
    // refused, and the idle content has one frame only.
    const Case cases[] = {
        {"nothing wrong", [](State &) {}},
        {"more messages than the capacity",
         [](State &s) {
             s.messages.push_back(s.messages[1]);
             s.messages.back().id = "c";
             s.messages.push_back(s.messages[1]);
             s.messages.back().id = "d";
         }},
        {"an empty id", [](State &s) { s.messages[1].id.clear(); }},
        {"a repeated id", [](State &s) { s.messages[1].id = "a"; }},
        {"no passes left", [](State &s) { s.messages[0].remaining = Life::Times(0); }},
        {"no time left", [](State &s) { s.messages[1].remaining = Life::For(0s); }},
        {"a frame past the sequence", [](State &s) { s.messages[0].frame = 2; }},
        {"a time into the frame past its duration",
         [](State &s) { s.messages[0].intoFrame = 100ms; }},
        {"a negative time into the frame", [](State &s) { s.messages[0].intoFrame = -1ms; }},
        {"a negative turn time", [](State &s) { s.messages[0].turnShown = -1ms; }},
        {"two turns under way at one priority", [](State &s) { s.messages[1].inTurn = true; }},
        {"an idle frame past the idle content", [](State &s) { s.idleFrame = 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        State state = good;
        c.spoil(state);
        MessageSchedule target(3, clock.Reader());
        // x is posted first so that a refused Restore can be seen to leave the target exactly as
        // it was.
        target.Post({"x", kAlert, Frames({100})});
        const bool restored = target.Restore(state);
        EXPECT_EQ(restored, std::string(c.name) == "nothing wrong");
        const std::string shows = target.ShowingNow().id;
        if (restored) {
            // A restore takes the whole state: x goes and a exports and shows just as in the
            // source.
            EXPECT_EQ(target.Export(), good);
            EXPECT_EQ(shows, "a");
        } else {
            ASSERT_EQ(target.Queue().size(), 1u);
            EXPECT_EQ(shows, "x");
        }
    }
}

} // namespace
