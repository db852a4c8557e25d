/*
 * The low bit of each draw decides one dot, in cell, row, column order, so a given seed always
 * yields the same frames.
 */
#include "tests/support/random_frames.h"

DotMatrixFrame RandomFrame(std::mt19937 &random) {
    DotMatrixFrame frame;
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if (random() & 1)
                    frame.Toggle(cell, row, column);
    return frame;
}
