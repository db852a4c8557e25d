#pragma once

#include "core/font.h"

#include <string>
#include <string_view>
#include <vector>

// Text the user types for a font (UTF-8), counted and converted character by
// character, the same way in the window and on the command line.

// The grapheme clusters of text, in order: a letter with its combining accents, an emoji with its
// variation selector or skin tone, emoji joined by zero width joiners, a flag (two regional
// indicators) and a Hangul syllable of jamo are each one. A byte that is not valid UTF-8 is a
// cluster of its own.
std::vector<std::string_view> GraphemeClusters(std::string_view text);

// The characters of text as the user sees them: its grapheme clusters, less those that show
// nothing (made only of default-ignorable code points, such as the right-to-left mark U+200F).
std::vector<std::string> TextCharacters(std::string_view text);

// Whether font draws the character as itself: one code point the font has, with nothing else in
// it but code points that show nothing (a variation selector, say), or a letter and combining
// accents that compose canonically into one letter of the built-in font's blocks that font has
// (e and U+0301 as é).
bool FontHas(std::string_view character, const Font &font = Font::BuiltIn());

// One code point per character, as DrawText takes them: the character itself when font has it,
// '?' otherwise.
std::u32string FontText(const std::vector<std::string> &characters,
                        const Font &font = Font::BuiltIn());

// The characters font lacks, each once, in the order they first appear.
std::vector<std::string> MissingCharacters(const std::vector<std::string> &characters,
                                           const Font &font = Font::BuiltIn());
