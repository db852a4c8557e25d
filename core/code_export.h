#pragma once

#include "core/code_layout.h"
#include "core/sequence.h"

#include <optional>
#include <string>
#include <string_view>

// Every frame of a sequence as code in a layout (core/code_layout.h), and that code read back.

// The array name the export uses unless the user chooses another.
inline constexpr const char *kDefaultCArrayName = "orvane_pattern";

// Whether name can name a C array: a letter or '_', then letters, digits and '_', and no keyword
// of C (up to C23).
bool IsCIdentifier(std::string_view name);

// Whether name can name the export's arrays in language: a C identifier, and for Python no
// keyword of Python either. Every name does for binary, which carries none.
bool IsCodeName(std::string_view name, CodeLanguage language);

// The words of every frame, written as layout.base says: hexadecimal 0x and wordBits / 4
// upper-case digits, decimal without leading zeros, binary 0b and wordBits digits. In C and
// Arduino a decimal word of 64 bits ends in 'u', so that those past the signed range compile.
// A group of words is one line: for columns a cell's 5 words, with a comment naming the cell,
// for rows a row's words, with a comment naming the row. Every line ends with a line feed.
//
// C: a comment naming the layout (LayoutDescription), "static const T NAME[N][W] = {" with one
// braced group per frame (a comment naming the frame, then its lines), "};", and the durations in
// milliseconds, ten to a line, as "static const unsigned short NAME_durations[N] = { ... };" after
// a comment. T is unsigned char, short, long or long long for words of 8, 16, 32 or 64 bits, the
// smallest standard types that hold them. The default layout gives the C export of earlier
// versions byte for byte.
// Arduino: the same, with "#include <avr/pgmspace.h>" after the first comment, a comment on how to
// read a word, and "const uintW_t NAME[N][W] PROGMEM" and "const uint16_t NAME_durations[N]
// PROGMEM".
// Python: a module of two assignments, "NAME = [" with one bracketed list of words per frame,
// "]", and "NAME_durations = [ ... ]", with # comments in the places of C's.
// JSON: one object of "name", "layout" (an object of "orientation", "vertical", "horizontal",
// "bitOrder", "wordBits" and "base", each a name of core/code_layout.h or the number of bits),
// "frames" (an array of one array of words per frame, a frame a line) and "durations" (an array
// of milliseconds). JSON numbers are decimal, so hexadecimal and binary words are strings
// ("0x80", "0b10000000"), decimal words numbers (a reader whose numbers are doubles keeps those of
// 64 bits exact only below 2^53).
// Binary: the words, frame after frame, each as wordBits / 8 bytes, the least significant byte
// first, as the little-endian microcontrollers (AVR, ARM) hold a word in memory; no header, no
// name and no durations, which the binary form does not carry.
//
// Nothing when name does not do for the language (IsCodeName) or layout.wordBits is not a word
// size.
std::optional<std::string> FormatCode(const Sequence &sequence, const CodeLayout &layout,
                                      std::string_view name);

// What ParseCode made of a text.
struct CodePaste {
    // The frames, the first current and loop off, when the text is a sequence that fits.
    std::optional<Sequence> sequence;
    // Why a text that has one of the forms below does not fit, as a sentence: more than
    // kMaxFrames frames, or a duration outside kMinDurationMs to kMaxDurationMs. Empty when it
    // fits or has no such form.
    std::string refusal;
};

// The frames in text as a text form of FormatCode writes them in layout (its base and language
// aside: a word may be written in any of the three bases, and every form is tried).
// C and Arduino: one C definition, a prefix without braces or ';' that ends in '=' (so a type,
// the name, its bounds, PROGMEM and a preprocessor line may stand there), then '{', one or more
// frames separated by blanks or one comma (one after the last allowed), '}' and ';'; a frame is
// '{', WordsPerFrame words, '}'. A word is 0x or 0X and hexadecimal digits, 0b or 0B and binary
// digits, or decimal digits without a leading zero, with at most three of the suffix letters u,
// U, l and L; it needs at most wordBits bits. A second definition may follow, the same prefix
// rule, then '{', one decimal number of milliseconds per frame in the list rules of the words,
// '}' and ';'; without it every frame has the default duration. Comments count as blanks.
// Python: the same with # comments, '[' and ']' for the braces, no ';' and no suffixes.
// JSON: an object as FormatCode writes it, read in the layout the object names whatever layout
// says; "name" and any other member may be anything, and the words numbers or strings of C's
// word form without suffixes.
// Anything else gives neither a sequence nor a refusal.
CodePaste ParseCode(std::string_view text, const CodeLayout &layout);
