#include "tools/frame_view.h"

#include <cstdio>

namespace {

// Up over the header and the 7 lines of the frame drawn last; erase to the end of the line.
constexpr const char *kBackOverFrame = "\x1b[8A";
constexpr const char *kEraseLine = "\x1b[K";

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
    const std::string text =
        (m_drawn ? kBackOverFrame : "") + std::string("\r") + header + kEraseLine + "\n" + dots;
    m_drawn = true;
    return text;
}
