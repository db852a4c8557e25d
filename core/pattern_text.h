#pragma once

#include "core/code_export.h"
#include "core/frame.h"
#include "core/sequence.h"

#include <optional>
#include <string>
#include <string_view>

// The pattern as text for the clipboard and the C export. Copy uses FormatPattern (the text SAVE
// writes); paste takes that text or hexadecimal bytes as C source prints them, and a sequence as
// its C export prints it. The C export is the default layout's case of the code export
// (core/code_export.h).

// The 40 column codes in text, or nothing when text is not exactly a list of 40 of them. The list
// is made of tokens 0x or 0X followed by one or more hexadecimal digits of either case, each
// worth at most 0xFF, separated by commas, blanks, tabs, carriage returns and line feeds: at most
// one comma between two tokens, none before the first, and one after the last allowed. So the
// 200-character text of FormatPattern parses, with or without a line end after it. C comments
// (/* ... */ and // to the end of the line) count as blanks, and the list may stand in one C
// initializer: a prefix that holds no 0x and ends in '=' (or no prefix at all), then '{', the
// list, '}' and an optional ';', as the one-frame C export of earlier versions wrote it. Anything
// else, such as other characters, an unclosed comment, fewer or more than 40 tokens or a value
// above 0xFF, gives nothing. Codes are returned as written; DotMatrixFrame::DecodeAll ignores
// their bit 0.
std::optional<ColumnSequence> ParsePatternText(std::string_view text);

// Every frame of the sequence as C definitions: a comment line naming the bit layout, the array
// "static const unsigned char NAME[N][40]" with one braced group of 40 codes per frame (a comment
// line naming the frame, then one line per cell with its 5 codes as 0x%02X and a comment naming
// the cell), and the array "static const unsigned short NAME_durations[N]" of the frames'
// durations in milliseconds, ten to a line, after a comment line. Every line ends with a line feed.
// Nothing, when name is not a C identifier. FormatCode in the default CodeLayout.
std::optional<std::string> FormatCSequence(const Sequence &sequence, std::string_view name);

using CSequencePaste = CodePaste;

// The frames in text as the C export of a sequence prints them. The text is one C definition, a
// prefix without braces that ends in '=', then '{', one or more frames separated by blanks or one
// comma (one after the last allowed), '}' and ';'; a frame is '{', 40 codes as ParsePatternText
// takes them, and '}'. A second definition may follow, the same prefix rule, then '{', one
// decimal number of milliseconds per frame in the list rules of the codes, '}' and ';'; without
// it every frame has the default duration. Comments count as blanks. Anything else gives neither
// a sequence nor a refusal. ParsePatternText takes none of these texts, so a paste tries both.
// ParseCode in the default CodeLayout, so the codes may also be decimal or binary words, and the
// Python form of that layout and every JSON form are read too.
CSequencePaste ParseCSequence(std::string_view text);
