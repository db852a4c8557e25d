/*
 * Turns a frame's picture dots into layout words and back, and names the layout's choices for
 * text. PlaceOf is the one mapping from a dot to its word and bit: FrameWords sets those bits and
 * WordsFrame reads the same ones, so the two stay inverse for any layout. The name tables serve
 * both directions: the *Name functions index them by enum value, and the *Named functions scan
 * them through Named.
 */
#include "core/code_layout.h"

#include "core/transforms.h"

namespace {

// Rounds 40 / wordBits up: 8 bits gives 5, 16 gives (40 + 15) / 16 = 3, 32 gives 2, 64 gives 1.
int WordsPerRow(int wordBits) { return (kPictureWidth + wordBits - 1) / wordBits; }

// Where the dot scanned i-th within a word sits.
int BitOf(int i, const CodeLayout &layout) { return layout.lsbFirst ? i : layout.wordBits - 1 - i; }

struct DotPlace {
    int word;
    int bit;
};

// Where picture dot x, y goes among the frame's words.
DotPlace PlaceOf(int x, int y, const CodeLayout &layout) {
    const int column = layout.fromRight ? kPictureWidth - 1 - x : x;
    const int row = layout.fromBottom ? kPictureHeight - 1 - y : y;
    if (layout.orientation == CodeOrientation::Columns)
        return {column, BitOf(row, layout)};
    // Example, rows, 16 bits, most significant first, x = 20 and y = 1: word 1 * 3 + 20 / 16 = 4,
    // bit BitOf(4) = 16 - 1 - 4 = 11.
    return {row * WordsPerRow(layout.wordBits) + column / layout.wordBits,
            BitOf(column % layout.wordBits, layout)};
}

// names and choices are parallel arrays of the same length N; the first exact match wins, and an
// unknown name gives nothing.
template <typename Choice, std::size_t N>
std::optional<Choice> Named(std::string_view name, const char *const (&names)[N],
                            const Choice (&choices)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return choices[i];
    return std::nullopt;
}

// Each table's order must follow its enum's declaration order, because the *Name functions index
// it with the enum's value.
constexpr const char *kOrientationNames[] = {"columns", "rows"};
constexpr const char *kVerticalNames[] = {"top", "bottom"};
constexpr const char *kHorizontalNames[] = {"left", "right"};
constexpr const char *kBitOrderNames[] = {"msb", "lsb"};
constexpr const char *kBaseNames[] = {"hex", "dec", "bin"};
constexpr const char *kLanguageNames[] = {"c", "arduino", "python", "json", "binary"};
// Pairs the first name of a two-name table with false, so "top" reads as fromBottom false and
// "lsb" as lsbFirst true.
constexpr bool kNoYes[] = {false, true};

} // namespace

bool IsWordSize(int bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

int WordsPerFrame(const CodeLayout &layout) {
    return layout.orientation == CodeOrientation::Columns
               ? kPictureWidth
               : kPictureHeight * WordsPerRow(layout.wordBits);
}

std::vector<std::uint64_t> FrameWords(const DotMatrixFrame &frame, const CodeLayout &layout) {
    std::vector<std::uint64_t> words(WordsPerFrame(layout));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            if (PictureDot(frame, x, y) != 0) {
                const DotPlace place = PlaceOf(x, y, layout);
                words[place.word] |= std::uint64_t{1} << place.bit;
            }
    return words;
}

std::optional<DotMatrixFrame> WordsFrame(const std::vector<std::uint64_t> &words,
                                         const CodeLayout &layout) {
    // The count is checked first, because PlaceOf can give any index up to WordsPerFrame - 1.
    if (words.size() != std::size_t(WordsPerFrame(layout)))
        return std::nullopt;
    // Skipped at 64 bits, where shifting by the full width is undefined and every value fits
    // anyway.
    if (layout.wordBits < 64)
        for (const std::uint64_t word : words)
            if (word >> layout.wordBits != 0)
                return std::nullopt;
    DotMatrixFrame frame;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const DotPlace place = PlaceOf(x, y, layout);
            // Only dot positions are read, so bits outside them never reach the frame.
            SetPictureDot(frame, x, y, int(words[place.word] >> place.bit & 1));
        }
    return frame;
}

const char *OrientationName(CodeOrientation orientation) {
    return kOrientationNames[int(orientation)];
}
// The bool indexes the table as 0 or 1.
const char *VerticalName(bool fromBottom) { return kVerticalNames[fromBottom]; }
const char *HorizontalName(bool fromRight) { return kHorizontalNames[fromRight]; }
const char *BitOrderName(bool lsbFirst) { return kBitOrderNames[lsbFirst]; }
const char *BaseName(CodeBase base) { return kBaseNames[int(base)]; }
const char *LanguageName(CodeLanguage language) { return kLanguageNames[int(language)]; }

std::optional<CodeOrientation> OrientationNamed(std::string_view name) {
    constexpr CodeOrientation choices[] = {CodeOrientation::Columns, CodeOrientation::Rows};
    return Named(name, kOrientationNames, choices);
}
std::optional<bool> FromBottomNamed(std::string_view name) {
    return Named(name, kVerticalNames, kNoYes);
}
std::optional<bool> FromRightNamed(std::string_view name) {
    return Named(name, kHorizontalNames, kNoYes);
}
std::optional<bool> LsbFirstNamed(std::string_view name) {
    return Named(name, kBitOrderNames, kNoYes);
}
std::optional<CodeBase> BaseNamed(std::string_view name) {
    constexpr CodeBase choices[] = {CodeBase::Hexadecimal, CodeBase::Decimal, CodeBase::Binary};
    return Named(name, kBaseNames, choices);
}
std::optional<CodeLanguage> LanguageNamed(std::string_view name) {
    constexpr CodeLanguage choices[] = {CodeLanguage::C, CodeLanguage::Arduino,
                                        CodeLanguage::Python, CodeLanguage::Json,
                                        CodeLanguage::Binary};
    return Named(name, kLanguageNames, choices);
}

std::string LayoutDescription(const CodeLayout &layout) {
    const std::string bits = std::to_string(layout.wordBits) + "-bit words";
    if (layout.orientation == CodeOrientation::Columns) {
        // Rows 0 and 6 stand at the two ends of the scan.
        const int top = BitOf(layout.fromBottom ? kRows - 1 : 0, layout);
        const int bottom = BitOf(layout.fromBottom ? 0 : kRows - 1, layout);
        return std::string("8 cells x 5 columns") + (layout.fromRight ? " from the right" : "") +
               ", row 0 in bit " + std::to_string(top) + " ... row 6 in bit " +
               std::to_string(bottom) + (layout.wordBits == 8 ? "" : ", in " + bits);
    }
    const int perRow = WordsPerRow(layout.wordBits);
    // Bits a row's last word leaves unused: 3 * 16 - 40 = 8 for 16 bits, 24 for 64, 0 for 8.
    const int clear = perRow * layout.wordBits - kPictureWidth;
    // With one word a row, the trailing 's' is dropped: "1 64-bit word".
    std::string text = std::string("7 rows from the ") + (layout.fromBottom ? "bottom" : "top") +
                       ", each 40 dots from the " + (layout.fromRight ? "right" : "left") + " in " +
                       std::to_string(perRow) + " " +
                       (perRow == 1 ? bits.substr(0, bits.size() - 1) : bits) +
                       ", the first dot in bit " + std::to_string(BitOf(0, layout));
    // Dots fill a word from its first scanned bit, so the unused bits are the low ones when most
    // significant first.
    if (clear > 0)
        text += ", the last word's " + std::to_string(clear) +
                (layout.lsbFirst ? " high" : " low") + " bits clear";
    return text;
}
