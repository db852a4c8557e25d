#include "tools/frame_view.h"

#include <cstdio>

namespace {

// Up over the header and the 7 lines of the frame drawn last; erase to the end of the line.
constexpr const char *kBackOverFrame = "\x1b[8A";
constexpr const char *kEraseLine = "\x1b[K";
// A line wider than the terminal would wrap onto two rows and throw the way back up off, so
// wrapping is off while a frame is drawn (the line is cut at the edge) and on again after it.
constexpr const char *kWrapOff = "\x1b[?7l";
constexpr const char *kWrapOn = "\x1b[?7h";

} // namespace

std::string FrameView::Draw(const DotMatrixFrame &frame, int number, Clock::time_point arrival) {
    const std::string dots = RenderFrame(frame, m_glyphs);
    if (!m_inPlace)
        return "Frame " + std::to_string(number) + ":\n" + dots + "\n";

    m_arrivals.push_back(arrival);
    while (arrival - m_arrivals.front() > kRateWindow)
        m_arrivals.pop_front();
    std::string header = "Frame " + std::to_string(number);
    const std::chrono::duration<double> span = arrival - m_arrivals.front();
    if (m_arrivals.size() > 1 && span.count() > 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "  %.1f fps",
                      static_cast<double>(m_arrivals.size() - 1) / span.count());
        header += rate;
    }
    const std::string text = kWrapOff + std::string(m_drawn ? kBackOverFrame : "") + "\r" + header +
                             kEraseLine + "\n" + dots + kWrapOn;
    m_drawn = true;
    return text;
}
