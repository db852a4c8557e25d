/*
 * Rows are the outer loop, so each text line runs across every cell; the gap and space glyphs go
 * only between items, never before the first cell or column.
 */
#include "tools/frame_text.h"

std::string RenderFrame(const DotMatrixFrame &frame, const DotGlyphs &glyphs) {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
        for (int cell = 0; cell < kCells; ++cell) {
            if (cell > 0)
                text += glyphs.gap;
            for (int column = 0; column < kColumns; ++column) {
                if (column > 0)
                    text += glyphs.space;
                text += frame.Dot(cell, row, column) ? glyphs.lit : glyphs.dark;
            }
        }
        text += '\n';
    }
    return text;
}
