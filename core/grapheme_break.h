#pragma once

// The Unicode properties that split text into the characters a user sees (grapheme clusters).

// A code point's Grapheme_Cluster_Break class.
enum class GraphemeBreak {
    Other,
    CR,
    LF,
    Control,
    Extend,
    ZWJ,
    RegionalIndicator,
    Prepend,
    SpacingMark,
    // Hangul: leading, vowel and trailing jamo, and the syllables with and without a trailing one.
    L,
    V,
    T,
    LV,
    LVT,
};

GraphemeBreak GraphemeBreakOf(char32_t code);

// Emoji and the other pictographs that a zero width joiner binds into one character.
bool IsExtendedPictographic(char32_t code);

// A code point that shows nothing unless a font gives it a look of its own: format characters
// such as the right-to-left mark U+200F, variation selectors, the soft hyphen, tags.
bool IsDefaultIgnorable(char32_t code);
