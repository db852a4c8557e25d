#pragma once

#include "core/frame.h"

#include <optional>
#include <string>
#include <string_view>

// The pattern as text for the clipboard and the C export. Copy uses FormatPattern (the text SAVE
// writes); paste takes that text or hexadecimal bytes as C source prints them.

// The 40 column codes in text, or nothing when text is not exactly a list of 40 of them. The list
// is made of tokens 0x or 0X followed by one or more hexadecimal digits of either case, each
// worth at most 0xFF, separated by commas, blanks, tabs, carriage returns and line feeds: at most
// one comma between two tokens, none before the first, and one after the last allowed. So the
// 200-character text of FormatPattern parses, with or without a line end after it. C comments
// (/* ... */ and // to the end of the line) count as blanks, and the list may stand in one C
// initializer: a prefix that holds no 0x and ends in '=' (or no prefix at all), then '{', the
// list, '}' and an optional ';'. So the text of FormatCArray parses back to its codes. Anything
// else, such as other characters, an unclosed comment, fewer or more than 40 tokens or a value
// above 0xFF, gives nothing. Codes are returned as written; DotMatrixFrame::DecodeAll ignores
// their bit 0.
std::optional<ColumnSequence> ParsePatternText(std::string_view text);

// The frame's 40 column codes as a C array definition: a comment line naming the bit layout, the
// line "static const unsigned char orvane_pattern[40] = {", one line per cell with its 5 codes
// as 0x%02X and a comment naming the cell, and "};". Every line ends with a line feed.
std::string FormatCArray(const DotMatrixFrame &frame);
