#pragma once

#include "core/frame.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the code export turns a frame's dots into the words that firmware reads. The frame is seen
// as the 40 x 7 picture of core/transforms.h: x = 5 * cell + column from the left, y = row from
// the top.
//
// Columns: one word per column, 40 words a frame. The columns go from x = 0 to x = 39, or from
// x = 39 to x = 0 when fromRight. A column's 7 dots are scanned from y = 0 down to y = 6, or from
// y = 6 up to y = 0 when fromBottom; the dot scanned i-th (i = 0-6) sits in bit W - 1 - i of the
// W-bit word (most significant bit first), or in bit i when lsbFirst. The other W - 7 bits are
// clear: the low bits when most significant first, the high bits otherwise. So the default
// layout's word is the column code of core/frame.h: row 0 in bit 7 ... row 6 in bit 1, bit 0
// clear.
//
// Rows: the rows go from y = 0 to y = 6, or from y = 6 to y = 0 when fromBottom. A row's 40 dots
// are scanned from x = 0 to x = 39, or from x = 39 to x = 0 when fromRight, and split into
// ceil(40 / W) words in scan order: dots 0 to W - 1 in the first, and so on, so 5 words of 8
// bits, 3 of 16, 2 of 32 or 1 of 64 a row. The dot scanned i-th within its word sits in bit
// W - 1 - i (most significant first) or bit i (lsbFirst). The last word of a row holds fewer dots
// when W does not divide 40 (8 of 16 or 32 bits, 40 of 64) and its other bits are clear: the low
// bits when most significant first, the high bits otherwise. A frame is the rows' words one row
// after another.
//
// Reading words back, the clear bits are ignored.

enum class CodeOrientation { Columns, Rows };
enum class CodeBase { Hexadecimal, Decimal, Binary };
enum class CodeLanguage { C, Arduino, Python, Json, Binary };

struct CodeLayout {
    CodeOrientation orientation = CodeOrientation::Columns;
    bool fromBottom = false;
    bool fromRight = false;
    bool lsbFirst = false;
    // 8, 16, 32 or 64.
    int wordBits = 8;
    CodeBase base = CodeBase::Hexadecimal;
    CodeLanguage language = CodeLanguage::C;

    bool operator==(const CodeLayout &) const = default;
};

// Whether bits is a word size a layout takes: 8, 16, 32 or 64.
bool IsWordSize(int bits);

// The words of one frame: 40 for columns, 7 * ceil(40 / wordBits) for rows.
int WordsPerFrame(const CodeLayout &layout);

// The frame's words in the layout (wordBits one of the four sizes), in order.
std::vector<std::uint64_t> FrameWords(const DotMatrixFrame &frame, const CodeLayout &layout);

// The frame the words make, the clear bits ignored. Nothing when there are not WordsPerFrame of
// them or one needs more than wordBits bits.
std::optional<DotMatrixFrame> WordsFrame(const std::vector<std::uint64_t> &words,
                                         const CodeLayout &layout);

// The names the command line, the settings and the JSON form give the choices, and back. The
// names of a choice: "columns" and "rows"; "top" and "bottom"; "left" and "right"; "msb" and
// "lsb"; "hex", "dec" and "bin"; "c", "arduino", "python", "json" and "binary".
const char *OrientationName(CodeOrientation orientation);
const char *VerticalName(bool fromBottom);
const char *HorizontalName(bool fromRight);
const char *BitOrderName(bool lsbFirst);
const char *BaseName(CodeBase base);
const char *LanguageName(CodeLanguage language);
std::optional<CodeOrientation> OrientationNamed(std::string_view name);
std::optional<bool> FromBottomNamed(std::string_view name);
std::optional<bool> FromRightNamed(std::string_view name);
std::optional<bool> LsbFirstNamed(std::string_view name);
std::optional<CodeBase> BaseNamed(std::string_view name);
std::optional<CodeLanguage> LanguageNamed(std::string_view name);

// Where the dots are, in words a comment can hold: for columns "8 cells x 5 columns" (then " from
// the right" when fromRight), ", row 0 in bit A ... row 6 in bit B" and, for words other than 8
// bits, ", in W-bit words"; for rows "7 rows from the top (or bottom), each 40 dots from the left
// (or right) in N W-bit words, the first dot in bit A" and, when the last word has clear bits,
// ", the last word's K low (or high) bits clear". The default layout gives "8 cells x 5 columns,
// row 0 in bit 7 ... row 6 in bit 1".
std::string LayoutDescription(const CodeLayout &layout);
