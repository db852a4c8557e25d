#pragma once

#include <array>
#include <cstdint>

// The display: 8 character cells side by side, each 5 columns by 7 rows of dots.
inline constexpr int kCells = 8;
inline constexpr int kRows = 7;
inline constexpr int kColumns = 5;
inline constexpr int kDots = kCells * kRows * kColumns;
inline constexpr int kColumnCodes = kCells * kColumns;

// The 7 dots of one column of one cell: row 0 (top) in bit 7 down to row 6 in bit 1. Bit 0 is
// always clear when encoding and ignored when decoding.
using ColumnCode = std::uint8_t;

// The 40 codes of a frame in cell-major order: code k is cell k / 5, column k % 5.
using ColumnSequence = std::array<ColumnCode, kColumnCodes>;

// The lit (1) or dark (0) state of all 280 dots. Every dot holds 0 or 1 at all times. Operations
// take cell 0-7, row 0-6 and column 0-4; callers keep to those ranges.
class DotMatrixFrame {
public:
    DotMatrixFrame() = default;
    DotMatrixFrame(const DotMatrixFrame &) = default;
    // Counts as a write: a holder of an earlier copy learns it is stale (see Writes).
    DotMatrixFrame &operator=(const DotMatrixFrame &other) {
        m_dots = other.m_dots;
        ++m_writes;
        return *this;
    }

    // A dot's index: column + 5 * row + 35 * cell, so each cell is 35 consecutive dots, row by row.
    static constexpr int Index(int cell, int row, int column) {
        return column + kColumns * row + kColumns * kRows * cell;
    }

    // Darkens every dot.
    void Clear();
    // A dark dot becomes lit and a lit one dark.
    void Toggle(int cell, int row, int column);
    // Lights the dot when value is non-zero and darkens it otherwise.
    void Set(int cell, int row, int column, int value);
    int Dot(int cell, int row, int column) const { return m_dots[Index(cell, row, column)]; }
    // The dot with the given index (0-279), for passes that walk the frame in index order.
    int DotAt(int index) const { return m_dots[index]; }

    ColumnCode EncodeColumn(int cell, int column) const;
    // Sets the 7 dots of one column from bits 7-1 of the code; every other dot is left as it was.
    void DecodeColumn(int cell, int column, ColumnCode code);
    ColumnSequence EncodeAll() const;
    // Sets all 280 dots from the 40 codes, bit 0 of each ignored: DecodeAll(EncodeAll()) is the
    // identity.
    void DecodeAll(const ColumnSequence &codes);

    // The dots are compared; how often each frame was written is not.
    bool operator==(const DotMatrixFrame &other) const { return m_dots == other.m_dots; }

    // A number that changes with every write to this frame (an assignment included), so that
    // whoever keeps a copy of its dots knows when the copy is stale without comparing them.
    std::uint64_t Writes() const { return m_writes; }

private:
    std::array<std::int32_t, kDots> m_dots{};
    std::uint64_t m_writes = 0;
};
