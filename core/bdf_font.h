#pragma once

#include "core/font.h"

#include <cstddef>
#include <string>
#include <string_view>

// Fonts of 5 x 7 cells written as BDF 2.1, the plain-text bitmap font format that FreeType, the
// X11 font tools (bdftopcf) and FontForge read.

// The font as a whole BDF file: a proportional font of one pixel size, 7 (ascent 6 over the
// baseline, descent 1 below it: the cell's bottom row), coded by Unicode (CHARSET_REGISTRY
// ISO10646, CHARSET_ENCODING 1), every glyph in code order as STARTCHAR uniXXXX (uXXXXX past
// U+FFFF). Each glyph's bitmap is its whole 5 x 7 cell, its origin at the glyph's left column
// (BBX 5 7 -left -1), and its advance (DWIDTH) its proportional width plus the one dark column
// that proportional text puts after it, so that other programs set the text as Orvane scrolls it
// and a reader that knows the cell (ReadFontFile) gets every glyph back where it stood.
// FAMILY_NAME is Name() (FontNameCut), and so is the family in the XLFD name (FONT) with the
// characters an XLFD field cannot hold ('-', '*', '?', ',', '"') made blanks; DEFAULT_CHAR is '?'
// when the font has it. Lines end in '\n'. X11's PCF holds no code past U+FFFF: bdftopcf leaves
// those glyphs out, and says so.
std::string FormatBdf(const Font &font);

// The longest family name FormatBdf writes, in bytes: an XLFD name (FONT) holds 255 in all.
inline constexpr std::size_t kMaxFontNameBytes = 160;

// name cut to at most kMaxFontNameBytes, at the start of a UTF-8 character: the name FormatBdf
// writes, and the one a font file's reader keeps.
std::string FontNameCut(std::string_view name);
