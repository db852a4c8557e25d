#pragma once

#include "core/frame.h"
#include "core/sequence.h"

#include <chrono>
#include <string>
#include <string_view>

// The clock the display service shows: the local time written by a strftime format, drawn with
// the built-in font. The time is the caller's, so a test gives the one it wants.

using WallClock = std::chrono::system_clock;

// The most bytes a clock's text holds; a format that makes more makes nothing.
inline constexpr std::size_t kMaxClockText = 256;

// The local time at t (the whole second it falls in) as format writes it; empty when the format
// makes nothing or more than kMaxClockText bytes.
std::string ClockText(std::string_view format, WallClock::time_point t);

// ClockText as one frame of a second: its first 8 characters one a cell, a character the font
// lacks as '?'.
Sequence ClockSequence(std::string_view format, WallClock::time_point t);

// The start of the second after the one t falls in: when the clock's text may next change.
WallClock::time_point NextSecond(WallClock::time_point t);
