// Feeds arbitrary clipboard text to the paste parsers. ASan catches any read outside the text; the
// checks below catch a parse that the C export of its own result would not reproduce, and a
// text both taken and refused. The first byte also picks a layout in which the rest is read as
// code, and every text form of that layout must give the same frames back.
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
    if (size == 0)
        return 0;
    const unsigned pick = data[0];
    CodeLayout layout{pick & 1 ? CodeOrientation::Rows : CodeOrientation::Columns,
                      (pick & 2) != 0,
                      (pick & 4) != 0,
                      (pick & 8) != 0,
                      8 << (pick >> 4 & 3),
                      CodeBase(pick >> 6 == 3 ? 0 : pick >> 6)};
    const CodePaste code = ParseCode(text.substr(1), layout);
    if (code.sequence && !code.refusal.empty())
        std::abort();
    if (!code.sequence)
        return 0;
    for (const CodeLanguage language :
         {CodeLanguage::C, CodeLanguage::Arduino, CodeLanguage::Python, CodeLanguage::Json}) {
        layout.language = language;
        const auto again = ParseCode(FormatCode(*code.sequence, layout, "x").value(), layout);
        if (!again.sequence || !again.sequence->SameFrames(*code.sequence))
            std::abort();
    }
    return 0;
}
