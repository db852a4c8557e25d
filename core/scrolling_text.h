#pragma once

#include "core/font.h"
#include "core/sequence.h"

#include <cstddef>
#include <optional>
#include <string_view>

// Messages longer than 8 characters as sequences, drawn with a font. Text is one code point per
// character, as DrawText takes it: a character the font lacks shows as '?'. Listing the
// characters the font lacks is the caller's, before it draws (MissingCharacters).

// Which way the message moves: Left enters at the right edge and leaves at the left.
enum class ScrollDirection { Left, Right };

struct ScrollOptions {
    ScrollDirection direction = ScrollDirection::Left;
    // How many columns the message moves each second; sets every frame's duration.
    double columnsPerSecond = 10;
    // Each character takes its glyph's own columns (CellGlyph's left and width) rather than the
    // cell's 5.
    bool proportional = false;
};

// The frame duration for a speed: 1000 / columnsPerSecond ms rounded, clamped into range. A speed
// that is not above 0 gives the longest duration.
int ScrollFrameDuration(double columnsPerSecond);

// The longest message ScrollingText draws: its frames fill a sequence of kMaxFrames.
inline constexpr std::size_t kMaxScrollLength = (kMaxFrames - 40) / 6;

// The message as one strip: each character's 5 columns (its own, when proportional), one dark
// column between characters. The
// strip moves through the 40 picture columns (x = 5 * cell + column, as in transforms.h), so the
// gaps between cells on the display cost no strip columns. It moves one column per frame, from
// a dark frame, the strip wholly beyond the edge it enters from, to a dark frame, the strip wholly
// beyond the other: a strip of w columns gives w + 41 frames, all at ScrollFrameDuration. Right is
// Left's frames in the reverse order; the characters are never mirrored. An empty text gives one
// dark frame at that duration. Nothing, for a text longer than kMaxScrollLength.
std::optional<Sequence> ScrollingText(std::u32string_view text, const ScrollOptions &options = {},
                                      const Font &font = Font::BuiltIn());

// The longest message PagedText draws: kMaxFrames pages.
inline constexpr std::size_t kMaxPagedLength = kMaxFrames * kTextLength;

// The message 8 characters at a time, one character per cell as DrawText draws it: one frame per
// page, each held for holdMs (clamped into range). The last page's cells after the text stay
// dark; an empty text gives one dark frame. Nothing, for a text longer than kMaxPagedLength.
std::optional<Sequence> PagedText(std::u32string_view text, int holdMs,
                                  const Font &font = Font::BuiltIn());
