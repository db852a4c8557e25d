#pragma once

#include <string>
#include <string_view>
#include <vector>

// Text the user types for the built-in font (UTF-8), counted and converted character by
// character, the same way in the window and on the command line.

// The grapheme clusters of text, in order: a letter with its combining accents, an emoji with its
// variation selector or skin tone, emoji joined by zero width joiners, a flag (two regional
// indicators) and a Hangul syllable of jamo are each one. A byte that is not valid UTF-8 is a
// cluster of its own.
std::vector<std::string_view> GraphemeClusters(std::string_view text);

// The characters of text as the user sees them: its grapheme clusters, less those that show
// nothing (made only of default-ignorable code points, such as the right-to-left mark U+200F).
std::vector<std::string> TextCharacters(std::string_view text);

// Whether the font draws the character as itself: printable ASCII, with nothing else in it but
// code points that show nothing (a variation selector, say).
bool FontHas(std::string_view character);

// One byte per character, as DrawText takes it: the character itself when the font has it, '?'
// otherwise.
std::string FontText(const std::vector<std::string> &characters);

// The characters the font lacks, each once, in the order they first appear.
std::vector<std::string> MissingCharacters(const std::vector<std::string> &characters);
