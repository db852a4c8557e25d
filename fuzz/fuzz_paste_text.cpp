// Feeds arbitrary clipboard text to the paste parsers. ASan catches any read outside the text; the
// checks below catch a parse that the C export of its own result would not reproduce, and a
// text both taken and refused.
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
        const auto again =
            ParseCSequence(FormatCSequence(one, kDefaultCArrayName).value()).sequence;
        if (!again || !again->SameFrames(one))
            std::abort();
    }
    const CSequencePaste pasted = ParseCSequence(text);
    if (pasted.sequence && !pasted.refusal.empty())
        std::abort();
    if (const auto &sequence = pasted.sequence) {
        const auto again =
            ParseCSequence(FormatCSequence(*sequence, kDefaultCArrayName).value()).sequence;
        if (!again || !again->SameFrames(*sequence))
            std::abort();
    }
    return 0;
}
