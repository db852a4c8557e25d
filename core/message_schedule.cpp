/*
 * Decides which frame of which posted message the display shows, replaying time lazily: each
 * public call first runs CatchUp, which applies every due event (an expiry, or the end of the
 * showing entry's life or turn) in time order through StepTo, then Settle moves the showing entry
 * on to now. Only the entry showing advances; waiting entries keep their frame, life and turn
 * time. After each change Choose hands the display to the highest priority present, to the entry
 * whose turn is under way or else the first in line. m_entries' order is the line itself, and ends
 * are computed from m_since, so CatchUp must run before any of them.
 */
#include "core/message_schedule.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using Clock = MessageSchedule::Clock;
using Life = MessageSchedule::Life;

// Stands for an end or event that will not come; After saturates to it.
constexpr Clock::time_point kNever = Clock::time_point::max();

// start + n * step, or kNever past the clock's range: a life of billions of passes must not wrap.
Clock::time_point After(Clock::time_point start, std::uint64_t n, Clock::duration step) {
    // Compares n with how many whole steps still fit before kNever instead of multiplying first,
    // so the product cannot overflow; a start already at kNever stays there.
    if (start == kNever || n > static_cast<std::uint64_t>((kNever - start) / step))
        return kNever;
    return start + static_cast<Clock::rep>(n) * step;
}

Clock::time_point After(Clock::time_point start, Clock::duration d) { return After(start, 1, d); }

// Post and Restore refuse a message for which this is false, so none is taken in with zero passes
// or a time of zero or less.
bool HasLife(const Life &life) {
    switch (life.kind) {
    case Life::Kind::Passes:
        return life.passes > 0;
    case Life::Kind::Time:
        return life.time > Clock::duration::zero();
    case Life::Kind::UntilWithdrawn:
        return true;
    }
    return false;
}

} // namespace

// Builds begin as running sums of the frames' durations: frames of 500 ms and 300 ms give begin
// {0, 500, 800}, so Count is 2 and Pass is 800 ms.
MessageSchedule::Content::Content(Sequence s)
    : sequence(std::move(s)), begin{Clock::duration::zero()} {
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        begin.push_back(begin.back() + std::chrono::milliseconds(sequence.At(i).durationMs));
}

// m_since starts at the clock's time at construction, and m_showing at 0, so the idle content
// shows.
MessageSchedule::MessageSchedule(std::size_t capacity, Now now)
    : m_now(std::move(now)), m_capacity(capacity), m_since(m_now()) {
    m_idle.content = std::make_shared<const Content>(Sequence());
}

MessageSchedule::PostResult MessageSchedule::Post(Message message) {
    // Brought to now first, so the expiry check and the capacity count see only the messages still
    // alive now.
    CatchUp();
    if (message.id.empty())
        return PostResult::EmptyId;
    if (!HasLife(message.life))
        return PostResult::EmptyLife;
    // m_since is now after CatchUp; an expiry at exactly now is refused, since StepTo would drop
    // it at once.
    if (message.expiry && *message.expiry <= m_since)
        return PostResult::Expired;
    Entry *entry = Find(message.id);
    // Full applies only to a new id; replacing a queued one needs no room.
    if (!entry && m_entries.size() >= m_capacity)
        return PostResult::Full;

    auto content = std::make_shared<const Content>(std::move(message.sequence));
    if (!entry) {
        // m_nextKey only grows, so keys stay unique; the message joins the back of the line
        // without a turn, and Choose shows it at once only when nothing of its priority or above
        // is queued.
        m_entries.push_back({m_nextKey++, std::move(message.id), message.priority,
                             std::move(content), message.life, message.expiry});
        Choose();
        return PostResult::Added;
    }
    // Keeping its turn here would leave two turns under way at one priority, a state Restore
    // refuses.
    if (entry->priority != message.priority && entry->inTurn &&
        std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &other) {
            return other.priority == message.priority && other.inTurn;
        })) {
        // Its new priority has a turn under way already: it waits for a turn of its own there.
        entry->inTurn = false;
        entry->frame = 0;
        entry->intoFrame = Clock::duration::zero();
        entry->turnShown = Clock::duration::zero();
    }
    entry->priority = message.priority;
    entry->life = message.life;
    entry->expiry = message.expiry;
    // Continue keeps the frame index and the time into it, so a showing message goes on without
    // restarting; Choose then reconsiders, as the new priority may move it above or below others.
    Continue(*entry, std::move(content));
    Choose();
    return PostResult::Replaced;
}

bool MessageSchedule::Withdraw(std::string_view id) {
    CatchUp();
    Entry *entry = Find(id);
    if (!entry)
        return false;
    // kNone rather than 0: the erased entry can no longer be found by Shown, and an emptied queue
    // makes Choose restart the idle content from its first frame.
    if (entry->key == m_showing)
        m_showing = kNone;
    m_entries.erase(m_entries.begin() + (entry - m_entries.data()));
    Choose();
    return true;
}

void MessageSchedule::Clear() {
    CatchUp();
    m_entries.clear();
    // Only when a message showed does Choose restart the idle content; idle content already
    // showing goes on where it stood.
    if (m_showing != 0)
        m_showing = kNone;
    Choose();
}

void MessageSchedule::SetIdle(Sequence idle) {
    CatchUp();
    Continue(m_idle, std::make_shared<const Content>(std::move(idle)));
}

void MessageSchedule::SetMinimumTurn(Clock::duration minimum) {
    CatchUp();
    m_minimumTurn = std::max(minimum, Clock::duration::zero());
}

bool MessageSchedule::SetCapacity(std::size_t capacity) {
    // Brought to now first, so messages whose life or expiry is over do not count against the new
    // capacity.
    CatchUp();
    if (capacity == 0 || m_entries.size() > capacity)
        return false;
    m_capacity = capacity;
    return true;
}

MessageSchedule::Showing MessageSchedule::ShowingNow() {
    CatchUp();
    const Entry &shown = Shown();
    const Clock::time_point next = NextChange();
    // m_idle's id is empty, which is how the caller tells the idle content apart.
    return {shown.id, shown.frame, shown.content->sequence.At(shown.frame).frame,
            next == kNever ? std::nullopt : std::optional(next)};
}

std::vector<MessageSchedule::Queued> MessageSchedule::Queue() {
    CatchUp();
    std::vector<Queued> queue;
    const auto add = [&](const Entry &entry) {
        queue.push_back(
            {entry.id, entry.priority, entry.life, entry.expiry, entry.key == m_showing});
    };
    // Walks from Alert down to Background; within each priority the turn holder comes first, then
    // the rest in m_entries order, which is the line since a finished turn is rotated to the back.
    for (int p = static_cast<int>(Priority::Alert); p >= 0; --p) {
        const auto priority = static_cast<Priority>(p);
        for (const Entry &entry : m_entries)
            if (entry.priority == priority && entry.inTurn)
                add(entry);
        for (const Entry &entry : m_entries)
            if (entry.priority == priority && !entry.inTurn)
                add(entry);
    }
    return queue;
}

MessageSchedule::State MessageSchedule::Export() {
    CatchUp();
    State state;
    for (const Entry &entry : m_entries) {
        std::optional<Clock::duration> expiresIn;
        // Relative to m_since, which CatchUp has just made the time now.
        if (entry.expiry)
            expiresIn = *entry.expiry - m_since;
        state.messages.push_back({entry.id, entry.priority, entry.content->sequence, entry.life,
                                  expiresIn, entry.inTurn, entry.frame, entry.intoFrame,
                                  entry.turnShown});
    }
    state.idle = m_idle.content->sequence;
    // Otherwise zeros are saved: Choose restarts the idle content at frame 0 whenever the queue
    // empties.
    if (m_showing == 0) {
        state.idleFrame = m_idle.frame;
        state.idleIntoFrame = m_idle.intoFrame;
    }
    return state;
}

bool MessageSchedule::Restore(const State &state, Clock::duration away) {
    CatchUp();
    // Every check runs before anything changes; entries are built locally and moved in only at the
    // end, so a refused state leaves the schedule as it was.
    if (state.messages.size() > m_capacity)
        return false;
    const auto fits = [](const Content &content, std::size_t frame, Clock::duration into) {
        return frame < content.Count() && into >= Clock::duration::zero() &&
               into < content.Duration(frame);
    };
    auto idle = std::make_shared<const Content>(state.idle);
    if (!fits(*idle, state.idleFrame, state.idleIntoFrame))
        return false;

    away = std::max(away, Clock::duration::zero());
    std::vector<Entry> entries;
    std::set<std::string_view> ids;
    std::set<Priority> turns;
    for (const Saved &saved : state.messages) {
        auto content = std::make_shared<const Content>(saved.sequence);
        // Each message is checked before the expiry test, so a malformed one is refused even when
        // away would have dropped it.
        if (saved.id.empty() || !ids.insert(saved.id).second || !HasLife(saved.remaining))
            return false;
        if (saved.inTurn && (!turns.insert(saved.priority).second ||
                             !fits(*content, saved.frame, saved.intoFrame) ||
                             saved.turnShown < Clock::duration::zero()))
            return false;
        // Example: expiresIn 10 s with away 4 s gives an expiry 6 s after now; expiresIn 3 s
        // leaves the message out.
        if (saved.expiresIn && *saved.expiresIn <= away)
            continue;
        std::optional<Clock::time_point> expiry;
        if (saved.expiresIn)
            expiry = After(m_since, *saved.expiresIn - away);
        // Only an entry in its turn keeps its position; a waiting one starts its next turn from
        // frame 0 anyway.
        entries.push_back({m_nextKey++, saved.id, saved.priority, std::move(content),
                           saved.remaining, expiry, saved.inTurn, saved.inTurn ? saved.frame : 0,
                           saved.inTurn ? saved.intoFrame : Clock::duration::zero(),
                           saved.inTurn ? saved.turnShown : Clock::duration::zero()});
    }

    m_entries = std::move(entries);
    m_idle.content = std::move(idle);
    // kNone makes Choose pick afresh without looking up an old entry; with no messages it resets
    // the idle content to frame 0, which the saved idle position below overwrites.
    m_showing = kNone;
    Choose();
    if (m_showing == 0) {
        m_idle.frame = state.idleFrame;
        m_idle.intoFrame = state.idleIntoFrame;
    }
    return true;
}

MessageSchedule::Entry *MessageSchedule::Find(std::string_view id) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry &entry) { return entry.id == id; });
    return it == m_entries.end() ? nullptr : &*it;
}

MessageSchedule::Entry &MessageSchedule::Shown() {
    return const_cast<Entry &>(std::as_const(*this).Shown());
}

// Requires m_showing to be 0 or the key of an entry held; Choose checks for kNone before calling
// it.
const MessageSchedule::Entry &MessageSchedule::Shown() const {
    if (m_showing == 0)
        return m_idle;
    return *std::find_if(m_entries.begin(), m_entries.end(),
                         [&](const Entry &entry) { return entry.key == m_showing; });
}

void MessageSchedule::Continue(Entry &entry, std::shared_ptr<const Content> content) {
    // Also taken when the new sequence has no frames, so the modulo below never divides by zero.
    if (entry.frame >= content->Count()) {
        entry.frame = 0;
        entry.intoFrame = Clock::duration::zero();
    } else if (entry.intoFrame >= content->Duration(entry.frame)) {
        // The new frame's time is over already: the next one is due now.
        entry.frame = (entry.frame + 1) % content->Count();
        entry.intoFrame = Clock::duration::zero();
    }
    entry.content = std::move(content);
}

void MessageSchedule::CatchUp() {
    // A clock read earlier than m_since counts as m_since, so time never runs backward.
    const Clock::time_point now = std::max(m_now(), m_since);
    // One event at a time, because each can change what shows and so the next event: a turn ending
    // hands the display on, and the next entry's life runs from that moment.
    for (Clock::time_point at = NextEvent(); at <= now && at != kNever; at = NextEvent())
        StepTo(at);
    Settle(now);
}

void MessageSchedule::Settle(Clock::time_point t) {
    if (t <= m_since)
        return;
    const Clock::duration elapsed = t - m_since;
    m_since = t;
    Entry &shown = Shown();
    const Content &content = *shown.content;
    const Clock::duration toPassEnd = ToPassEnd(shown);
    std::uint64_t passEnds = 0;
    Clock::duration within;
    // Still within the current pass: the position moves on by elapsed and no pass ends.
    if (elapsed < toPassEnd) {
        within = content.begin[shown.frame] + shown.intoFrame + elapsed;
    } else {
        // Example: frames of 500 and 300 ms, at frame 0 with 200 ms shown, so toPassEnd is 600;
        // elapsed 1500 ms gives passEnds 1 + 900 / 800 = 2 and within 100, frame 0 with 100 ms
        // into it.
        passEnds = 1 + static_cast<std::uint64_t>((elapsed - toPassEnd) / content.Pass());
        within = (elapsed - toPassEnd) % content.Pass();
    }
    // upper_bound finds the last frame starting at or before within, passing over frames of zero
    // duration; leaving begin[Count] out keeps the index below Count.
    const auto frame = std::upper_bound(content.begin.begin(), content.begin.end() - 1, within) - 1;
    shown.frame = static_cast<std::size_t>(frame - content.begin.begin());
    shown.intoFrame = within - *frame;
    shown.turnShown += elapsed;
    // Clamped so the unsigned count and the duration stop at zero.
    if (shown.life.kind == Life::Kind::Passes)
        shown.life.passes -= std::min(passEnds, shown.life.passes);
    else if (shown.life.kind == Life::Kind::Time)
        shown.life.time -= std::min(elapsed, shown.life.time);
}

Clock::time_point MessageSchedule::NextEvent() const {
    Clock::time_point next = kNever;
    for (const Entry &entry : m_entries)
        if (entry.expiry)
            next = std::min(next, *entry.expiry);
    return std::min(next, ShownEnd());
}

void MessageSchedule::StepTo(Clock::time_point t) {
    // The ends are found from where the message stood before it moves on to t.
    const Clock::time_point lifeEnd = m_showing != 0 ? LifeEnd(Shown()) : kNever;
    const Clock::time_point turnEnd = m_showing != 0 ? TurnEnd(Shown()) : kNever;
    Settle(t);
    const std::uint64_t shown = m_showing;
    // Drops every message expired by t, showing or waiting, and the showing one whose life has run
    // out.
    std::erase_if(m_entries, [&](const Entry &entry) {
        return (entry.expiry && *entry.expiry <= t) || (entry.key == shown && lifeEnd <= t);
    });
    if (shown != 0) {
        // The erase moved entries, so the showing one is found again by its key.
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry &entry) { return entry.key == shown; });
        if (it == m_entries.end()) {
            m_showing = kNone;
        } else if (turnEnd <= t && HasRival(*it, t)) {
            it->inTurn = false;
            it->turnShown = Clock::duration::zero();
            // To the end of m_entries, the back of the line, the others keeping their order.
            std::rotate(it, it + 1, m_entries.end());
            m_showing = kNone;
        }
    }
    Choose();
}

void MessageSchedule::Choose() {
    if (m_entries.empty()) {
        if (m_showing != 0) {
            m_showing = 0;
            m_idle.frame = 0;
            m_idle.intoFrame = Clock::duration::zero();
        }
        return;
    }
    const Priority top =
        std::max_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.priority < b.priority;
        })->priority;
    Entry *shown = m_showing != 0 && m_showing != kNone ? &Shown() : nullptr;
    auto next = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) {
        return entry.priority == top && entry.inTurn;
    });
    // No turn under way at the top priority: the first of it in the line starts a fresh turn from
    // its first frame.
    if (next == m_entries.end()) {
        next = std::find_if(m_entries.begin(), m_entries.end(),
                            [&](const Entry &entry) { return entry.priority == top; });
        next->inTurn = true;
        next->frame = 0;
        next->intoFrame = Clock::duration::zero();
        next->turnShown = Clock::duration::zero();
    }
    // The displaced entry keeps its frame and turn, but resumes from the start of that frame.
    if (shown && shown->key != next->key)
        shown->intoFrame = Clock::duration::zero();
    m_showing = next->key;
}

Clock::time_point MessageSchedule::NextChange() const {
    const Entry &shown = Shown();
    const Content &content = *shown.content;
    Clock::time_point next = kNever;
    if (content.Count() > 1)
        next = m_since + (content.Duration(shown.frame) - shown.intoFrame);
    return std::min(next, ShownEnd());
}

Clock::time_point MessageSchedule::ShownEnd() const {
    if (m_showing == 0)
        return kNever;
    const Entry &shown = Shown();
    Clock::time_point end = std::min(LifeEnd(shown), shown.expiry.value_or(kNever));
    // A waiting message's expiry changes nothing that shows, but it can leave the one showing
    // alone at its priority, so that its turn's end changes nothing either.
    const Clock::time_point turnEnd = TurnEnd(shown);
    if (turnEnd < end && HasRival(shown, turnEnd))
        end = turnEnd;
    return end;
}

Clock::duration MessageSchedule::ToPassEnd(const Entry &entry) const {
    // Example: pass 800 ms, frame 1 starting at 500 ms with 100 ms shown: 200 ms to the pass's
    // end.
    return entry.content->Pass() - entry.content->begin[entry.frame] - entry.intoFrame;
}

Clock::time_point MessageSchedule::LifeEnd(const Entry &entry) const {
    switch (entry.life.kind) {
    case Life::Kind::Passes:
        // The pass under way counts as one: 3 passes left, 600 ms to the pass end and passes of
        // 800 ms end the life 600 + 2 * 800 = 2200 ms after m_since.
        return After(After(m_since, ToPassEnd(entry)), entry.life.passes - 1,
                     entry.content->Pass());
    case Life::Kind::Time:
        return After(m_since, entry.life.time);
    case Life::Kind::UntilWithdrawn:
        break;
    }
    return kNever;
}

Clock::time_point MessageSchedule::TurnEnd(const Entry &entry) const {
    const Clock::duration toPassEnd = ToPassEnd(entry);
    const Clock::duration pass = entry.content->Pass();
    const Clock::duration lacking = m_minimumTurn - entry.turnShown - toPassEnd;
    std::uint64_t passes = 0;
    // Rounds the missing turn time up to whole passes. Example: minimum 2 s, turnShown 300 ms,
    // toPassEnd 600 ms, pass 800 ms: lacking 1100 ms needs 2 passes, ending the turn 2200 ms from
    // m_since at 2500 ms shown.
    if (lacking > Clock::duration::zero())
        passes = static_cast<std::uint64_t>(lacking / pass) + (lacking % pass != pass.zero());
    return After(After(m_since, toPassEnd), passes, pass);
}

bool MessageSchedule::HasRival(const Entry &entry, Clock::time_point at) const {
    // An expiry at exactly at counts as gone, as StepTo drops entries whose expiry is at or before
    // t.
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &other) {
        return other.key != entry.key && other.priority == entry.priority &&
               (!other.expiry || *other.expiry > at);
    });
}
