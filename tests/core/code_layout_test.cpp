/*
 * Checks the conversion between a dot-matrix frame and a list of integer words under a CodeLayout,
 * in both directions. FrameWords turns a frame into words, and WordsFrame turns words back into an
 * optional frame, which is empty when the words do not fit. The hand-worked kHandWords table fixes
 * the exact words for the three-dot frame and for a fully lit frame. Random frames check that
 * every layout reads its own words back and that the default layout matches EncodeAll. The text
 * helpers are checked for their descriptions and for names that read back to the same value.
 */
#include "core/code_layout.h"

#include "code_words.h"
#include "tests/support/random_frames.h"

#include <gtest/gtest.h>

namespace {

// Each table row is checked both ways for the three-dot frame and the all-lit one, so a bit
// misplaced in either direction is caught; the count alone catches a wrong rounding of words a
// row, such as 40 dots in 16-bit words needing 3.
TEST(CodeLayout, PlacesEachDotWhereTheHandWorkedTableSays) {
    for (const HandWords &hand : kHandWords) {
        SCOPED_TRACE(hand.name);
        EXPECT_EQ(WordsPerFrame(hand.layout), hand.count);
        EXPECT_EQ(FrameWords(ThreeDots(), hand.layout), AllWords(hand));
        EXPECT_EQ(WordsFrame(AllWords(hand), hand.layout), ThreeDots());
        EXPECT_EQ(FrameWords(AllLit(), hand.layout), LitWords(hand));
        EXPECT_EQ(WordsFrame(LitWords(hand), hand.layout), AllLit());
    }
}

// The export's default is the column code the display and the files have always used.
TEST(CodeLayout, DefaultWordsAreTheFramesColumnCodes) {
    // A fixed seed keeps the 20 random frames the same on every run, so a failure repeats.
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        const DotMatrixFrame frame = RandomFrame(random);
        const ColumnSequence codes = frame.EncodeAll();
        // The 8-bit ColumnSequence is widened to 64-bit words only for the comparison.
        EXPECT_EQ(FrameWords(frame, CodeLayout{}),
                  std::vector<std::uint64_t>(codes.begin(), codes.end()));
    }
}

TEST(CodeLayout, EveryLayoutReadsItsWordsBack) {
    std::mt19937 random(11);
    for (const HandWords &hand : kHandWords) {
        SCOPED_TRACE(hand.name);
        // One frame for each layout, drawn from the same generator in table order, so each layout
        // sees a different frame.
        const DotMatrixFrame frame = RandomFrame(random);
        EXPECT_EQ(WordsFrame(FrameWords(frame, hand.layout), hand.layout), frame);
    }
}

// Bits that hold no dot are ignored, as DecodeAll ignores bit 0; a word wider than the layout's,
// or a count that is not a frame's, is no frame.
TEST(CodeLayout, WordsFrameIgnoresClearBitsAndRefusesWhatDoesNotFit) {
    std::vector<std::uint64_t> columns(40, 0x01); // bit 0 of every column
    EXPECT_EQ(WordsFrame(columns, CodeLayout{}), DotMatrixFrame{});
    const CodeLayout rows16 = Rows(false, false, false, 16);
    std::vector<std::uint64_t> rows(21, 0);
    rows[2] = 0x00FF; // the last word of row 0 holds dots 32-39 in bits 15-8
    // 0x00FF sets only bits 7-0, which hold no dot, so the frame is still blank.
    EXPECT_EQ(WordsFrame(rows, rows16), DotMatrixFrame{});
    // Bit 16 lies beyond a 16-bit word, so the whole frame is refused rather than the bit masked
    // off.
    rows[2] = 0x10000;
    EXPECT_FALSE(WordsFrame(rows, rows16).has_value());
    // 39 words are one short of the default layout's 40.
    EXPECT_FALSE(WordsFrame(std::vector<std::uint64_t>(39), CodeLayout{}).has_value());
    // 0x100 is bit 8, past an 8-bit column word.
    EXPECT_FALSE(WordsFrame(std::vector<std::uint64_t>(40, 0x100), CodeLayout{}).has_value());
}

// The clear bits follow the bit order: msb-first 16-bit rows leave the low 8 bits of the last word
// unused, while lsb-first 64-bit rows leave the high 24.
TEST(CodeLayout, DescriptionNamesWhereTheDotsAre) {
    const struct {
        CodeLayout layout;
        const char *text;
    } cases[] = {
        {CodeLayout{}, "8 cells x 5 columns, row 0 in bit 7 ... row 6 in bit 1"},
        {Columns(true, true, true, 16),
         "8 cells x 5 columns from the right, row 0 in bit 6 ... row 6 in bit 0, in 16-bit words"},
        {Rows(false, false, false, 16), "7 rows from the top, each 40 dots from the left in 3 "
                                        "16-bit words, the first dot in bit 15, the last word's 8 "
                                        "low bits clear"},
        {Rows(true, true, true, 8),
         "7 rows from the bottom, each 40 dots from the right in 5 8-bit words, the first dot in "
         "bit 0"},
        {Rows(false, false, true, 64), "7 rows from the top, each 40 dots from the left in 1 "
                                       "64-bit word, the first dot in bit 0, the last word's 24 "
                                       "high bits clear"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LayoutDescription(c.layout), c.text);
}

TEST(CodeLayout, NamesReadBack) {
    for (const CodeBase base : {CodeBase::Hexadecimal, CodeBase::Decimal, CodeBase::Binary})
        EXPECT_EQ(BaseNamed(BaseName(base)), base);
    for (const CodeLanguage language :
         {CodeLanguage::C, CodeLanguage::Arduino, CodeLanguage::Python, CodeLanguage::Json,
          CodeLanguage::Binary})
        EXPECT_EQ(LanguageNamed(LanguageName(language)), language);
    // Each two-way setting has its own pair of names, read back through its own lookup.
    for (const bool yes : {false, true}) {
        EXPECT_EQ(FromBottomNamed(VerticalName(yes)), yes);
        EXPECT_EQ(FromRightNamed(HorizontalName(yes)), yes);
        EXPECT_EQ(LsbFirstNamed(BitOrderName(yes)), yes);
    }
    EXPECT_EQ(OrientationNamed("rows"), CodeOrientation::Rows);
    // A name no value has gives an empty optional; since all five languages read back, "C" is none
    // of their names.
    EXPECT_FALSE(BaseNamed("oct").has_value());
    EXPECT_FALSE(LanguageNamed("C").has_value());
}

} // namespace
