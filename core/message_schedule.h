#pragma once

#include "core/frame.h"
#include "core/sequence.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the display service shows, decided from the messages other programs post. A message is a
// sequence (text, scrolling text, pages, a pattern or sequence file, the clock: to the schedule
// all the same) with an id, a priority, a life and an optional expiry.
//
// Which message shows:
// - The highest priority present shows. A message of a higher priority takes over the moment it
//   is posted, whatever shows (an Alert above all); the one it displaced keeps its place and
//   resumes when nothing above its priority is left.
// - Messages of equal priority take turns in the order of one line: a new message joins its back,
//   and so does a message whose turn ends. A turn is whole passes of the message's sequence: it
//   ends at the first end of a pass once the message has shown for the minimum turn (2 s unless
//   set), so a pass longer than the minimum is a turn of one pass, and a shorter pass repeats until
//   the minimum is reached. A message alone at its priority keeps showing, its passes repeating;
//   when another joins it, the turn ends at the next end of a pass past the minimum.
// - A message that was displaced resumes from the start of the frame it had reached, in the turn
//   it had (the time it had shown of that turn still counts).
// - Every sequence repeats for as long as its message lives, whatever its loop setting; a
//   sequence with its loop off is repeated all the same. A message starts at its first frame:
//   the sequence's current index is not read.
// - With nothing queued, the idle content shows (a blank frame unless set), from its first frame
//   each time the queue becomes empty.
//
// How long a message lives: its life (Life below) is spent only while it shows, never while it
// waits for its turn or behind a higher priority. Its expiry is a time on the schedule's clock:
// from that time on the message is gone, showing or waiting. A message whose life or expiry is
// over is dropped.
//
// Every call first brings the schedule up to the clock's time now: the turns, lives and expiries
// due since the last call take effect in the order they were due, as if the schedule had been
// watched all along. So the caller needs no timer of its own beyond sleeping until Showing's
// next.
class MessageSchedule {
public:
    using Clock = std::chrono::steady_clock;
    // The clock the schedule reads: Clock::now in the programs, a time the test sets in tests.
    // Time read as earlier than the last call counts as the time of that call.
    using Now = std::function<Clock::time_point()>;

    // The names of LCDproc's LCDd, lowest first.
    enum class Priority { Background, Info, Foreground, Alert };

    // How long a message stays, counting only the time it shows.
    struct Life {
        enum class Kind {
            Passes,         // a number of passes of its sequence
            Time,           // a time
            UntilWithdrawn, // until withdrawn (or cleared, or expired)
        };
        Kind kind = Kind::UntilWithdrawn;
        // For Passes: the passes still to end. Of a message that is showing or was displaced, the
        // pass under way counts as one.
        std::uint64_t passes = 0;
        // For Time: the time still to show.
        Clock::duration time{};

        static Life Once() { return Times(1); }
        static Life Times(std::uint64_t n) { return {Kind::Passes, n, {}}; }
        static Life For(Clock::duration d) { return {Kind::Time, 0, d}; }
        static Life UntilWithdrawn() { return {}; }
        bool operator==(const Life &) const = default;
    };

    struct Message {
        // Not empty; at most one message a schedule holds has a given id.
        std::string id;
        Priority priority = Priority::Info;
        Sequence sequence{};
        Life life{};
        std::optional<Clock::time_point> expiry{};
    };

    enum class PostResult {
        Added,
        Replaced,  // the id was queued: see Post
        Full,      // refused: the schedule holds its capacity and the id is new
        EmptyId,   // refused
        EmptyLife, // refused: no passes, or a time that is not above zero
        Expired,   // refused: the expiry is not after now
    };

    // What shows now.
    struct Showing {
        // The message's id, or empty for the idle content.
        std::string id;
        // The index of the frame in its sequence, and its dots.
        std::size_t frame = 0;
        DotMatrixFrame dots;
        // When what shows next changes (another frame, another message or the idle content):
        // the exact time, for the caller to sleep until. Nothing when no change is due until a
        // call changes the schedule (one frame showing, alone and without end).
        std::optional<Clock::time_point> next;
    };

    // A message as the queue lists it.
    struct Queued {
        std::string id;
        Priority priority = Priority::Info;
        Life remaining;
        std::optional<Clock::time_point> expiry;
        bool showing = false;

        bool operator==(const Queued &) const = default;
    };

    // A message as Export leaves it, to be written to disk and read back. Durations, not times,
    // so that they mean the same after a restart, when the clock starts anew.
    struct Saved {
        std::string id;
        Priority priority = Priority::Info;
        Sequence sequence;
        Life remaining;
        // The time from the export to its expiry.
        std::optional<Clock::duration> expiresIn;
        // Whether its turn is under way (it shows, or it was displaced), and if so the frame it
        // has reached, the time that frame has shown (for the message that shows; zero for one
        // that was displaced) and the time the turn has shown.
        bool inTurn = false;
        std::size_t frame = 0;
        Clock::duration intoFrame{};
        Clock::duration turnShown{};

        bool operator==(const Saved &) const = default;
    };

    // All a schedule's future depends on but its clock and its settings (capacity, minimum turn).
    struct State {
        // In the order of the line: the first of each priority has the next turn, or holds it.
        std::vector<Saved> messages;
        Sequence idle;
        // Where the idle content stands when it shows.
        std::size_t idleFrame = 0;
        Clock::duration idleIntoFrame{};

        bool operator==(const State &) const = default;
    };

    // An empty schedule, showing blank idle content, that holds at most capacity messages.
    MessageSchedule(std::size_t capacity, Now now);

    // Adds the message at the back of the line. A message whose id is queued is replaced in
    // place instead: the new sequence, priority, life (counted from now) and expiry, its place in
    // the line and its turn kept (unless it moves to a priority whose turn is under way: then it
    // waits for a turn of its own there). When it shows it goes on showing (unless its new
    // priority puts it below another) at the frame index it had reached, the time that frame has
    // shown counted, so a status line or a clock updates without a flicker; a displaced one
    // resumes at that index. When the new sequence has no such frame, from frame 0. A refused
    // post changes nothing.
    PostResult Post(Message message);
    // Drops the message with the id. Returns false, changing nothing, when none has it.
    bool Withdraw(std::string_view id);
    // Drops every message.
    void Clear();
    // What shows with nothing queued. When the idle content shows, the new one goes on at the
    // same frame index, as a replaced message does.
    void SetIdle(Sequence idle);
    // How long a turn lasts at least (see above); a time below zero counts as zero. Takes effect
    // for the turn under way too.
    void SetMinimumTurn(Clock::duration minimum);
    // Holds at most capacity messages from now on. Returns false, changing nothing, when more
    // than that are queued now (after the lives and expiries due) or capacity is 0.
    bool SetCapacity(std::size_t capacity);

    // What shows at the clock's time now, and when that changes.
    Showing ShowingNow();
    // The messages, highest priority first, each priority in the order of its turns (the one
    // holding the turn first), with what is left of their lives now.
    std::vector<Queued> Queue();
    std::size_t Capacity() const { return m_capacity; }

    // The state now, to rebuild the schedule from after a restart.
    State Export();
    // Replaces the messages and the idle content with state's. away is how long the schedule was
    // gone between the export and now, as the caller knows it (say by the wall clock): it counts
    // against each expiry, never against a life, and a message whose expiry falls within it is
    // left out. With nothing called in between, the restored schedule then shows what the
    // exported one would have shown. Returns false, changing nothing, when state is not one an
    // export gives: more messages than the capacity, an empty or repeated id, a life with nothing
    // left, a frame past its sequence or a time into it past its duration, a negative time, or
    // two turns under way at one priority.
    bool Restore(const State &state, Clock::duration away = {});

private:
    // A sequence with the start of each frame within a pass; begin[count] is the whole pass.
    struct Content {
        Sequence sequence;
        std::vector<Clock::duration> begin;
        explicit Content(Sequence s);
        std::size_t Count() const { return begin.size() - 1; }
        Clock::duration Pass() const { return begin.back(); }
        Clock::duration Duration(std::size_t frame) const {
            return begin[frame + 1] - begin[frame];
        }
    };
    struct Entry {
        std::uint64_t key = 0; // 0 for the idle content
        std::string id;
        Priority priority = Priority::Info;
        std::shared_ptr<const Content> content;
        Life life;
        std::optional<Clock::time_point> expiry;
        bool inTurn = false;
        std::size_t frame = 0;
        Clock::duration intoFrame{};
        Clock::duration turnShown{};
    };

    // m_showing while the display is between two entries, inside one call.
    static constexpr std::uint64_t kNone = UINT64_MAX;

    Entry *Find(std::string_view id);
    // The entry showing, or m_idle.
    Entry &Shown();
    const Entry &Shown() const;
    // Gives entry its new content at the frame index it had reached (see Post).
    static void Continue(Entry &entry, std::shared_ptr<const Content> content);

    // Applies, in order, every change due up to the clock's time now, then moves the entry
    // showing on to now.
    void CatchUp();
    // Moves the entry showing on from m_since to t: its frame, its life, its turn.
    void Settle(Clock::time_point t);
    // The first time after m_since at which the queue changes: an expiry, or the end of the
    // showing entry's life or of its turn. Clock::time_point::max() for none.
    Clock::time_point NextEvent() const;
    // Moves on to t, the time of NextEvent, and applies what is due then.
    void StepTo(Clock::time_point t);
    // Gives the display to whatever should show now (see the rules above).
    void Choose();
    // When what shows changes next, with nothing called; Clock::time_point::max() for never.
    Clock::time_point NextChange() const;
    // When the entry showing stops showing, with nothing called: its life or its turn ends, or it
    // expires. Clock::time_point::max() for never, and for the idle content.
    Clock::time_point ShownEnd() const;

    // For the entry showing, from m_since: the time to the end of its pass, when its life ends,
    // when its turn may end, and whether another of its priority is left at a time to take the
    // turn then.
    Clock::duration ToPassEnd(const Entry &entry) const;
    Clock::time_point LifeEnd(const Entry &entry) const;
    Clock::time_point TurnEnd(const Entry &entry) const;
    bool HasRival(const Entry &entry, Clock::time_point at) const;

    Now m_now;
    std::size_t m_capacity;
    Clock::duration m_minimumTurn = std::chrono::seconds(2);
    std::vector<Entry> m_entries;
    Entry m_idle;
    // The key of the entry showing; 0 for the idle content.
    std::uint64_t m_showing = 0;
    std::uint64_t m_nextKey = 1;
    // The time up to which the schedule has been brought.
    Clock::time_point m_since;
};
