#include "core/clock_text.h"

#include "core/font.h"
#include "core/typed_text.h"

#include <ctime>

std::string ClockText(std::string_view format, WallClock::time_point t) {
    const std::time_t seconds = WallClock::to_time_t(std::chrono::floor<std::chrono::seconds>(t));
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)
        return {};
    // strftime's 0 means both "nothing" and "too long"; one byte more than the limit tells them
    // apart from a text of exactly the limit.
    char buffer[kMaxClockText + 1];
    const std::string terminated(format);
    const std::size_t length = std::strftime(buffer, sizeof buffer, terminated.c_str(), &local);
    return std::string(buffer, length);
}

Sequence ClockSequence(std::string_view format, WallClock::time_point t) {
    DotMatrixFrame frame;
    DrawText(frame, FontText(TextCharacters(ClockText(format, t))));
    return Sequence({TimedFrame{frame, 1000}});
}

WallClock::time_point NextSecond(WallClock::time_point t) {
    return std::chrono::floor<std::chrono::seconds>(t) + std::chrono::seconds(1);
}
