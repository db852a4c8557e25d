/*
 * Stores the dots as 0 or 1 and converts each cell column to and from a ColumnCode. Every method
 * that changes the dots increments the write counter, so Writes() moves on with each change.
 */
#include "core/frame.h"

namespace {
// Row 0 is 0x80 and row 6 is 0x02; bit 0 is never produced.
constexpr ColumnCode RowBit(int row) { return static_cast<ColumnCode>(0x80 >> row); }
} // namespace

void DotMatrixFrame::Clear() {
    m_dots.fill(0);
    ++m_writes;
}

void DotMatrixFrame::Toggle(int cell, int row, int column) {
    auto &dot = m_dots[Index(cell, row, column)];
    // Flipping between exactly 0 and 1 keeps the rule that every dot holds 0 or 1.
    dot = dot == 0 ? 1 : 0;
    ++m_writes;
}

void DotMatrixFrame::Set(int cell, int row, int column, int value) {
    // Any non-zero value becomes 1, so a stored dot is never anything else.
    m_dots[Index(cell, row, column)] = value != 0 ? 1 : 0;
    ++m_writes;
}

ColumnCode DotMatrixFrame::EncodeColumn(int cell, int column) const {
    ColumnCode code = 0;
    for (int row = 0; row < kRows; ++row) {
        if (Dot(cell, row, column) != 0)
            code |= RowBit(row);
    }
    return code;
}

void DotMatrixFrame::DecodeColumn(int cell, int column, ColumnCode code) {
    for (int row = 0; row < kRows; ++row)
        m_dots[Index(cell, row, column)] = (code & RowBit(row)) != 0 ? 1 : 0;
    ++m_writes;
}

ColumnSequence DotMatrixFrame::EncodeAll() const {
    ColumnSequence codes{};
    // Cell-major order: for example, k = 7 is cell 1, column 2.
    for (int k = 0; k < kColumnCodes; ++k)
        codes[k] = EncodeColumn(k / kColumns, k % kColumns);
    return codes;
}

void DotMatrixFrame::DecodeAll(const ColumnSequence &codes) {
    // Each DecodeColumn bumps the counter, so one DecodeAll advances Writes by 40.
    for (int k = 0; k < kColumnCodes; ++k)
        DecodeColumn(k / kColumns, k % kColumns, codes[k]);
}
