#include "core/scrolling_text.h"

#include "core/transforms.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A character and the dark column after it.
constexpr int kStripPitch = kColumns + 1;

// Whether the dot at strip column s, row is lit; columns outside the strip are dark.
bool StripDot(std::string_view text, int width, int s, int row) {
    if (s < 0 || s >= width || s % kStripPitch == kColumns)
        return false;
    return GlyphOf(text[s / kStripPitch])[row][s % kStripPitch] == '#';
}

} // namespace

int ScrollFrameDuration(double columnsPerSecond) {
    if (!(columnsPerSecond > 0))
        return kMaxDurationMs;
    return RoundedDuration(1000 / columnsPerSecond);
}

std::optional<Sequence> ScrollingText(std::string_view text, const ScrollOptions &options) {
    if (text.size() > kMaxScrollLength)
        return std::nullopt;
    const int duration = ScrollFrameDuration(options.columnsPerSecond);
    if (text.empty())
        return Sequence({{{}, duration}});
    const int width = static_cast<int>(text.size()) * kStripPitch - 1;
    std::vector<TimedFrame> frames(static_cast<std::size_t>(width + kPictureWidth + 1));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frame f shows strip columns f - 40 to f - 1: the first frame is dark, and so is the last.
        const int first = static_cast<int>(f) - kPictureWidth;
        frames[f].durationMs = duration;
        for (int x = 0; x < kPictureWidth; ++x)
            for (int y = 0; y < kPictureHeight; ++y)
                SetPictureDot(frames[f].frame, x, y, StripDot(text, width, first + x, y));
    }
    if (options.direction == ScrollDirection::Right)
        std::reverse(frames.begin(), frames.end());
    return Sequence(std::move(frames));
}

std::optional<Sequence> PagedText(std::string_view text, int holdMs) {
    if (text.size() > kMaxPagedLength)
        return std::nullopt;
    std::vector<TimedFrame> pages;
    for (std::size_t start = 0; start < text.size(); start += kTextLength) {
        TimedFrame page{{}, holdMs};
        DrawText(page.frame, text.substr(start, kTextLength));
        pages.push_back(page);
    }
    if (pages.empty())
        pages.push_back({{}, holdMs});
    return Sequence(std::move(pages));
}
