// Feeds arbitrary clipboard text to the paste parsers. ASan catches any read outside the text; the
// checks below catch a parse that the C export of its own result would not reproduce.
#include "core/pattern_text.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (const auto codes = ParsePatternText(text)) {
        DotMatrixFrame frame;
        frame.DecodeAll(*codes);
        const Sequence one({TimedFrame{frame}});
        const auto again = ParseCSequence(FormatCSequence(one, kDefaultCArrayName).value());
        if (!again || !again->SameFrames(one))
            std::abort();
    }
    if (const auto sequence = ParseCSequence(text)) {
        const auto again = ParseCSequence(FormatCSequence(*sequence, kDefaultCArrayName).value());
        if (!again || !again->SameFrames(*sequence))
            std::abort();
    }
    return 0;
}
