// Feeds arbitrary file contents to the pattern reader's decoding step. ASan catches any read
// outside the input (libFuzzer hands over a buffer of exactly its size); the checks below catch a
// dot outside 0/1, a column changed past the entries decoded, and a count the line cannot hold.
#include "core/pattern_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

DotMatrixFrame AllLit() {
    DotMatrixFrame frame;
    for (int k = 0; k < kColumnCodes; ++k)
        frame.DecodeColumn(k / kColumns, k % kColumns, 0xFE);
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    DotMatrixFrame frame = AllLit();
    const int entries = DecodePatternLine(text, frame);

    // Entry k needs its first digit at byte 5k + 2.
    const std::size_t most = size < 3 ? 0 : (size - 3) / 5 + 1;
    if (entries < 0 || entries > kColumnCodes || static_cast<std::size_t>(entries) > most)
        std::abort();
    for (int index = 0; index < kDots; ++index)
        if (frame.DotAt(index) != 0 && frame.DotAt(index) != 1)
            std::abort();
    for (int k = entries; k < kColumnCodes; ++k)
        if (frame.EncodeColumn(k / kColumns, k % kColumns) != 0xFE)
            std::abort();

    // Whatever was loaded saves and loads back unchanged.
    DotMatrixFrame again;
    if (DecodePatternLine(FormatPattern(frame), again) != kColumnCodes || !(again == frame))
        std::abort();
    return 0;
}
