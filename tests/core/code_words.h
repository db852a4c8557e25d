#pragma once

#include "core/code_layout.h"
#include "core/transforms.h"

#include <cstdint>
#include <utility>
#include <vector>

// A frame of three dots and its words in a table of layouts, each worked out by hand: the top
// left corner (x 0, y 0), one dot inside (x 12, y 3: cell 2, column 2, row 3) and the bottom
// right corner (x 39, y 6).
inline DotMatrixFrame ThreeDots() {
    DotMatrixFrame frame;
    SetPictureDot(frame, 0, 0, 1);
    SetPictureDot(frame, 12, 3, 1);
    SetPictureDot(frame, 39, 6, 1);
    return frame;
}

struct HandWords {
    const char *name;
    CodeLayout layout;
    int count;                                          // words a frame
    std::vector<std::pair<int, std::uint64_t>> nonZero; // word index, value; every other word 0
    // Every dot lit: a column's word, or a row's words, repeated through the frame; the bits that
    // hold no dot stay clear.
    std::vector<std::uint64_t> litGroup;
};

constexpr CodeLayout Columns(bool bottom, bool right, bool lsb, int bits) {
    return {CodeOrientation::Columns, bottom, right, lsb, bits};
}
constexpr CodeLayout Rows(bool bottom, bool right, bool lsb, int bits) {
    return {CodeOrientation::Rows, bottom, right, lsb, bits};
}

// Columns: word = x (39 - x from the right); the dot scanned i-th (i = y, or 6 - y from the
// bottom) in bit W - 1 - i, or i when lsb first.
// Rows: a row of ceil(40 / W) words; d = x (39 - x from the right), r = y (6 - y from the bottom);
// word = r * (words a row) + d / W, the dot in bit W - 1 - d % W, or d % W when lsb first.
inline const HandWords kHandWords[] = {
    {"default: columns, top, left, msb, 8",
     Columns(false, false, false, 8),
     40,
     // x0y0: bit 7 - 0; x12y3: bit 7 - 3 = 4; x39y6: bit 7 - 6 = 1
     {{0, 0x80}, {12, 0x10}, {39, 0x02}},
     {0xFE}}, // bits 7-1
    {"columns from the right",
     Columns(false, true, false, 8),
     40,
     // words 39 - 0, 39 - 12 = 27, 39 - 39 = 0
     {{39, 0x80}, {27, 0x10}, {0, 0x02}},
     {0xFE}},
    {"columns from the bottom",
     Columns(true, false, false, 8),
     40,
     // i = 6 - y: x0y0 i 6, bit 1; x12y3 i 3, bit 4; x39y6 i 0, bit 7
     {{0, 0x02}, {12, 0x10}, {39, 0x80}},
     {0xFE}},
    {"columns, lsb first, 16",
     Columns(false, false, true, 16),
     40,
     // bit = y: 0, 3, 6
     {{0, 0x0001}, {12, 0x0008}, {39, 0x0040}},
     {0x007F}}, // bits 0-6
    {"columns, msb first, 32",
     Columns(false, false, false, 32),
     40,
     // bit = 31 - y: 31, 28, 25
     {{0, 0x80000000}, {12, 0x10000000}, {39, 0x02000000}},
     {0xFE000000}}, // bits 31-25
    {"columns from the bottom, lsb first, 64",
     Columns(true, false, true, 64),
     40,
     // bit = i = 6 - y: 6, 3, 0
     {{0, 0x40}, {12, 0x08}, {39, 0x01}},
     {0x7F}}, // bits 0-6
    {"rows, top, left, msb, 8",
     Rows(false, false, false, 8),
     35,
     // 5 words a row: x0y0 word 0, bit 7; x12y3 word 3 * 5 + 1 = 16, bit 7 - 4 = 3;
     // x39y6 word 6 * 5 + 4 = 34, bit 7 - 7 = 0
     {{0, 0x80}, {16, 0x08}, {34, 0x01}},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}, // 40 dots fill 5 words
    {"rows from the right, 8",
     Rows(false, true, false, 8),
     35,
     // d = 39, 27, 0: word 0 + 4, bit 7 - 7 = 0; word 15 + 3 = 18, bit 7 - 3 = 4; word 30, bit 7
     {{4, 0x01}, {18, 0x10}, {30, 0x80}},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"rows, msb first, 16",
     Rows(false, false, false, 16),
     21,
     // 3 words a row: x0y0 word 0, bit 15; x12y3 word 9, bit 15 - 12 = 3;
     // x39y6 word 18 + 2 = 20, bit 15 - 7 = 8
     {{0, 0x8000}, {9, 0x0008}, {20, 0x0100}},
     {0xFFFF, 0xFFFF, 0xFF00}}, // dots 32-39 in bits 15-8
    {"rows from the bottom and the right, lsb first, 32",
     Rows(true, true, true, 32),
     14,
     // 2 words a row, r = 6 - y, d = 39 - x: x0y0 r 6, d 39: word 13, bit 7;
     // x12y3 r 3, d 27: word 6, bit 27; x39y6 r 0, d 0: word 0, bit 0
     {{13, 0x80}, {6, 0x08000000}, {0, 0x1}},
     {0xFFFFFFFF, 0x000000FF}}, // dots 32-39 in bits 0-7
    {"rows, msb first, 64",
     Rows(false, false, false, 64),
     7,
     // a word a row, bit 63 - x: 63, 51, 24
     {{0, 0x8000000000000000}, {3, 0x0008000000000000}, {6, 0x0000000001000000}},
     {0xFFFFFFFFFF000000}}, // dots 0-39 in bits 63-24
};

inline DotMatrixFrame AllLit() {
    DotMatrixFrame frame;
    for (int x = 0; x < kPictureWidth; ++x)
        for (int y = 0; y < kPictureHeight; ++y)
            SetPictureDot(frame, x, y, 1);
    return frame;
}

inline std::vector<std::uint64_t> LitWords(const HandWords &hand) {
    std::vector<std::uint64_t> words;
    while (int(words.size()) < hand.count)
        words.insert(words.end(), hand.litGroup.begin(), hand.litGroup.end());
    return words;
}

inline std::vector<std::uint64_t> AllWords(const HandWords &hand) {
    std::vector<std::uint64_t> words(hand.count);
    for (const auto &[index, value] : hand.nonZero)
        words[index] = value;
    return words;
}
