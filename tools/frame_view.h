#pragma once

#include "core/frame.h"
#include "tools/frame_text.h"

#include <chrono>
#include <deque>
#include <string>

// How the virtual display prints the frames it receives. Into a pipe or a file they follow one
// another, each as "Frame N:", its 7 lines and a blank line. On a terminal each frame is drawn
// over the one before (ANSI cursor movement, so an animation plays without scrolling), as a line
// "Frame N" with the frames per second measured over the last kRateWindow, then its 7 lines, each
// cut at the terminal's right edge rather than wrapped.
class FrameView {
public:
    using Clock = std::chrono::steady_clock;

    // The window the rate is measured over: long enough to be steady, short enough that a pause
    // between two animations soon drops out of it.
    static constexpr auto kRateWindow = std::chrono::seconds(2);

    FrameView(const DotGlyphs &glyphs, bool inPlace) : m_glyphs(glyphs), m_inPlace(inPlace) {}

    // The text that shows frame number (counted from 1), which arrived at arrival.
    std::string Draw(const DotMatrixFrame &frame, int number, Clock::time_point arrival);

    // Other text went out after the last frame: the next one is drawn below it, not over it.
    void Interrupt() { m_drawn = false; }

private:
    DotGlyphs m_glyphs;
    bool m_inPlace;
    // A frame is the last thing on the terminal, and the cursor is on the line below it.
    bool m_drawn = false;
    // The arrivals within kRateWindow of the latest one.
    std::deque<Clock::time_point> m_arrivals;
};
