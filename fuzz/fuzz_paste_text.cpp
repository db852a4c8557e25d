// Feeds arbitrary clipboard text to the paste parser. ASan catches any read outside the text; the
// checks below catch a parse that the C export of its own result would not reproduce.
#include "core/pattern_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto codes =
        ParsePatternText(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!codes)
        return 0;
    DotMatrixFrame frame;
    frame.DecodeAll(*codes);
    const auto again = ParsePatternText(FormatCArray(frame));
    if (!again || *again != frame.EncodeAll())
        std::abort();
    return 0;
}
