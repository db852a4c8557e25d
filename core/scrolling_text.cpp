/*
 * Builds frame sequences for messages too long for one frame. ScrollingText packs the text into a
 * strip of 7-dot columns with Strip and slides a 40-column window across it, one column per frame.
 * PagedText cuts the text into 8-character pages and draws each one with DrawText. Both hand their
 * frames to the Sequence constructor, which clamps the durations and the frame count.
 */
#include "core/scrolling_text.h"

#include "core/transforms.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The message's columns, each a column's 7 dots (bit r for row r): every character's columns,
// one dark column between characters.
std::vector<std::uint8_t> Strip(std::u32string_view text, bool proportional, const Font &font) {
    std::vector<std::uint8_t> strip;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            strip.push_back(0);
        const CellGlyph &glyph = font.GlyphOf(text[i]);
        // Fixed-width characters take every cell column from 0 up to kColumns. Proportional ones
        // take only the glyph's own span: left 1 and width 3 give columns 1, 2 and 3.
        const int left = proportional ? glyph.left : 0;
        const int width = proportional ? glyph.width : kColumns;
        for (int column = left; column < left + width; ++column) {
            std::uint8_t dots = 0;
            for (int row = 0; row < kRows; ++row)
                dots = static_cast<std::uint8_t>(dots | glyph.Lit(row, column) << row);
            strip.push_back(dots);
        }
    }
    return strip;
}

} // namespace

int ScrollFrameDuration(double columnsPerSecond) {
    // The negated test also sends NaN to the longest duration, because NaN > 0 is false.
    if (!(columnsPerSecond > 0))
        return kMaxDurationMs;
    // For example, 10 columns a second gives 100 ms, and 0.001 gives 1000000 ms, which
    // RoundedDuration caps at kMaxDurationMs.
    return RoundedDuration(1000 / columnsPerSecond);
}

std::optional<Sequence> ScrollingText(std::u32string_view text, const ScrollOptions &options,
                                      const Font &font) {
    // The length is checked before the strip is built, so that the frames stay within what a
    // Sequence holds.
    if (text.size() > kMaxScrollLength)
        return std::nullopt;
    const int duration = ScrollFrameDuration(options.columnsPerSecond);
    // Left to the general path, an empty text would give a strip of 0 columns and 41 dark frames;
    // a single dark frame stands for it instead.
    if (text.empty())
        return Sequence({{{}, duration}});
    const std::vector<std::uint8_t> strip = Strip(text, options.proportional, font);
    const int width = static_cast<int>(strip.size());
    // For example, two 5-column characters and their gap give a width of 11 and 52 frames. Frame 0
    // shows columns -40 to -1, all dark, and frame 51 shows columns 11 to 50, all dark again.
    std::vector<TimedFrame> frames(static_cast<std::size_t>(width + kPictureWidth + 1));
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frame f shows strip columns f - 40 to f - 1: the first frame is dark, and so is the last.
        const int first = static_cast<int>(f) - kPictureWidth;
        frames[f].durationMs = duration;
        for (int x = 0; x < kPictureWidth; ++x) {
            const int s = first + x;
            // Window columns that fall before the strip or past its end stay dark.
            const std::uint8_t dots = s >= 0 && s < width ? strip[static_cast<std::size_t>(s)] : 0;
            for (int y = 0; y < kPictureHeight; ++y)
                SetPictureDot(frames[f].frame, x, y, dots >> y & 1);
        }
    }
    if (options.direction == ScrollDirection::Right)
        std::reverse(frames.begin(), frames.end());
    return Sequence(std::move(frames));
}

std::optional<Sequence> PagedText(std::u32string_view text, int holdMs, const Font &font) {
    if (text.size() > kMaxPagedLength)
        return std::nullopt;
    std::vector<TimedFrame> pages;
    for (std::size_t start = 0; start < text.size(); start += kTextLength) {
        TimedFrame page{{}, holdMs};
        DrawText(page.frame, text.substr(start, kTextLength), font);
        pages.push_back(page);
    }
    if (pages.empty())
        pages.push_back({{}, holdMs});
    return Sequence(std::move(pages));
}
