#pragma once

#include "core/message_schedule.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The display service's queue as a text file, so that it outlives a restart: the schedule's
// exported state, the format of each clock message (whose frames are drawn anew from the time),
// and the wall-clock time of the save, from which the time away is known.
//
// The text: "orvaned-state 1", then "saved MS" (milliseconds since the epoch), "idle FRAME INTO
// COUNT" and a message a line, "message ID PRIORITY LIFE EXPIRES TURN FRAME INTO SHOWN COUNT" (LIFE
// "forever", "repeat=N" or "for=NS"; EXPIRES NS or "-"; TURN 0 or 1; times in nanoseconds), each
// followed by its COUNT frames as a sequence file's lines, then "clock ID FORMAT" a clock.

struct SavedSchedule {
    MessageSchedule::State state;
    // The strftime format of each clock message, by id.
    std::map<std::string, std::string, std::less<>> clocks;
    std::chrono::system_clock::time_point savedAt;

    bool operator==(const SavedSchedule &) const = default;
};

std::string FormatSavedSchedule(const SavedSchedule &saved);
// Nothing for a text that FormatSavedSchedule did not write, or whose numbers do not fit; the
// schedule's own Restore judges whether the state is one it takes.
std::optional<SavedSchedule> ParseSavedSchedule(std::string_view text);
