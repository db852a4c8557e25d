#pragma once

#include "core/font.h"
#include "core/frame.h"

#include <array>
#include <string>
#include <string_view>

// Every dot lit.
inline DotMatrixFrame AllLit() {
    DotMatrixFrame frame;
    for (int k = 0; k < kColumnCodes; ++k)
        frame.DecodeColumn(k / kColumns, k % kColumns, 0xFE);
    return frame;
}

// A frame drawn as the 40 x 7 picture, one string per row, '#' lit and '.' dark. '|' may stand
// between cells for reading and is skipped.
using Picture = std::array<std::string_view, kRows>;

inline DotMatrixFrame FrameOf(const Picture &picture) {
    DotMatrixFrame frame;
    for (int row = 0; row < kRows; ++row) {
        int x = 0;
        for (const char c : picture[row]) {
            if (c == '|')
                continue;
            if (c == '#')
                frame.Toggle(x / kColumns, row, x % kColumns);
            ++x;
        }
    }
    return frame;
}

// The frame in the same notation, so a failing comparison shows the picture.
inline std::string Drawn(const DotMatrixFrame &frame) {
    std::string text = "\n";
    for (int row = 0; row < kRows; ++row) {
        for (int cell = 0; cell < kCells; ++cell) {
            if (cell > 0)
                text += '|';
            for (int column = 0; column < kColumns; ++column)
                text += frame.Dot(cell, row, column) != 0 ? '#' : '.';
        }
        text += '\n';
    }
    return text;
}

// A glyph drawn as its 5 x 7 picture in the same notation, with its proportional left and width.
inline CellGlyph GlyphOf(const std::array<std::string_view, kRows> &rows, int left, int width) {
    CellGlyph glyph;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            glyph.SetLit(row, column, rows[row][column] == '#');
    glyph.left = left;
    glyph.width = width;
    return glyph;
}
