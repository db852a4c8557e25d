#pragma once

#include "core/frame.h"

#include <cstdint>
#include <vector>

// The stream an upload must send for the frame: DLE STX, DC1 00, DC3 00, the 40 pairs column by
// column from the rightmost cell, DLE STX.
inline std::vector<std::uint8_t> ExpectedStream(const DotMatrixFrame &frame) {
    std::vector<std::uint8_t> stream = {0x10, 0x02, 0x11, 0x00, 0x13, 0x00};
    for (int column = 0; column < kColumns; ++column)
        for (int cell = kCells - 1; cell >= 0; --cell) {
            stream.push_back(0x12);
            stream.push_back(frame.EncodeColumn(cell, column));
        }
    stream.push_back(0x10);
    stream.push_back(0x02);
    return stream;
}
