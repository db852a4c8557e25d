#pragma once

#include "core/frame.h"

#include <array>
#include <cstddef>
#include <string_view>

// The built-in 5 x 7 font for printable ASCII, and text drawn with it one character per cell.

// One character's dots, top row first: 7 rows of 5 characters, '#' lit and '.' dark.
using Glyph = std::array<std::string_view, kRows>;

// The characters the font draws: printable ASCII.
inline constexpr unsigned char kFirstGlyph = 0x20;
inline constexpr unsigned char kLastGlyph = 0x7E;
// Whether the font draws the character code c as itself.
constexpr bool InFont(char32_t c) { return c >= kFirstGlyph && c <= kLastGlyph; }
// The most characters DrawText shows: one per cell.
inline constexpr std::size_t kTextLength = kCells;

// The glyph of c; a byte outside kFirstGlyph-kLastGlyph gets the glyph of '?'.
const Glyph &GlyphOf(char c);

// Clears the frame, then draws text[i] into cell i for the first kTextLength bytes of text; the
// rest of text is ignored, and cells after the text stay dark. Each byte is one character, so a
// caller with Unicode text passes one byte per character (Latin-1, say): a byte outside printable
// ASCII shows as '?'.
void DrawText(DotMatrixFrame &frame, std::string_view text);
