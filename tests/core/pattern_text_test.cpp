#include "core/pattern_text.h"

#include "core/pattern_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// 40 different codes, odd ones among them, so a dropped, doubled or reordered token shows.
ColumnSequence Distinct() {
    ColumnSequence codes{};
    for (int k = 0; k < kColumnCodes; ++k)
        codes[k] = static_cast<ColumnCode>(k * 37 + 5);
    return codes;
}

ColumnSequence Even(ColumnSequence codes) {
    for (auto &code : codes)
        code &= 0xFE;
    return codes;
}

DotMatrixFrame FrameOf(const ColumnSequence &codes) {
    DotMatrixFrame frame;
    frame.DecodeAll(codes);
    return frame;
}

// The codes printed with format, joined by separator, each line ending after every cell.
std::string Printed(const ColumnSequence &codes, const char *format, const std::string &separator,
                    const std::string &lineEnd = "") {
    std::string text;
    for (int k = 0; k < kColumnCodes; ++k) {
        char token[16];
        std::snprintf(token, sizeof token, format, static_cast<unsigned>(codes[k]));
        text += token;
        if (k + 1 < kColumnCodes)
            text += separator;
        if (k % kColumns == kColumns - 1)
            text += lineEnd;
    }
    return text;
}

const std::string kSaved = FormatPattern(FrameOf(Distinct()));
const std::string kList = Printed(Distinct(), "0x%02x", ", ");
const std::string kExported = FormatCArray(FrameOf(Distinct()));

struct PasteCase {
    const char *name;
    std::string text;
    std::optional<ColumnSequence> codes;
};

const PasteCase kPasteCases[] = {
    // What Copy and SAVE write.
    {"saved text", kSaved, Even(Distinct())},
    {"saved text and LF", kSaved + "\n", Even(Distinct())},
    {"saved text and CR LF", kSaved + "\r\n", Even(Distinct())},
    // Hex bytes as C source prints them.
    {"lower case, comma and blank", kList, Distinct()},
    {"trailing comma", kList + ",", Distinct()},
    {"one line per cell, CR LF and tabs", Printed(Distinct(), "\t0x%02X", ",", "\r\n"), Distinct()},
    {"blanks only", Printed(Distinct(), "0x%x", " "), Distinct()},
    {"0X and leading zeros", Printed(Distinct(), "0X%04X", ","), Distinct()},
    {"blank before a comma", Printed(Distinct(), "0x%02X", " , "), Distinct()},
    // The C export and C source around the list.
    {"exported C array", kExported, Even(Distinct())},
    {"initializer with line comments",
     "// from the firmware\nconst uint8_t logo[] = { // 8 cells\n" + kList + "\n};\n", Distinct()},
    {"braces alone, no semicolon", "{" + kList + "}", Distinct()},
    {"comment between tokens", "0x01,/* x */0x02" + Printed(Distinct(), ",0x%02X", "").substr(10),
     [] {
         ColumnSequence c = Distinct();
         c[0] = 0x01;
         c[1] = 0x02;
         return c;
     }()},
    // Garbage: the field must stay as it was.
    {"empty", "", std::nullopt},
    {"blank lines", " \n\t\r\n", std::nullopt},
    {"prose", "Hello, world", std::nullopt},
    {"39 codes", Printed(Distinct(), "0x%02X", ",").substr(5), std::nullopt},
    {"41 codes", kList + ", 0x00", std::nullopt},
    {"two lists", kList + "\n" + kList, std::nullopt},
    {"value above 0xFF", "0x100, " + kList.substr(6), std::nullopt},
    {"0x without digits", "0x, " + kList.substr(6), std::nullopt},
    {"decimal number", "12, " + kList.substr(6), std::nullopt},
    {"bad digit", "0xG0, " + kList.substr(6), std::nullopt},
    {"suffix", "0x12u, " + kList.substr(6), std::nullopt},
    {"tokens run together", "0x120x34" + kList.substr(10), std::nullopt},
    {"leading comma", "," + kList, std::nullopt},
    {"empty entry", kList.substr(0, 6) + "," + kList.substr(6), std::nullopt},
    {"two trailing commas", kList + ",,", std::nullopt},
    {"semicolons as in a loose file", Printed(Distinct(), "0x%02X", ";"), std::nullopt},
    {"unclosed comment", kList + " /* cell 7", std::nullopt},
    {"text after the initializer", kExported + "int x;", std::nullopt},
    {"hex token in the prefix", "char a[0x28] = {" + kList + "};", std::nullopt},
    {"prefix without =", "char a[40] {" + kList + "};", std::nullopt},
    {"missing closing brace", "char a[40] = {" + kList, std::nullopt},
    {"nested braces", "x = {{" + kList + "}};", std::nullopt},
};

TEST(ParsePatternText, TakesSavedTextAndCHexBytesAndRefusesAllElse) {
    for (const auto &c : kPasteCases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePatternText(c.text), c.codes);
    }
}

TEST(ParsePatternText, PastedOddCodesLoseBitZeroInTheFrame) {
    const auto codes = ParsePatternText(Printed(Distinct(), "0x%02X", ","));
    ASSERT_TRUE(codes.has_value());
    DotMatrixFrame frame;
    frame.DecodeAll(*codes);
    EXPECT_EQ(frame.EncodeAll(), Even(Distinct()));
}

TEST(FormatCArray, PrintsOneCommentedLinePerCell) {
    DotMatrixFrame frame;
    frame.Toggle(0, 0, 0); // 0x80
    frame.Toggle(1, 6, 4); // 0x02
    for (int row = 0; row < kRows; ++row)
        frame.Toggle(7, row, 2); // 0xFE
    EXPECT_EQ(FormatCArray(frame),
              "/* Orvane pattern: 8 cells x 5 columns, row 0 in bit 7 ... row 6 in bit 1 */\n"
              "static const unsigned char orvane_pattern[40] = {\n"
              "    0x80, 0x00, 0x00, 0x00, 0x00, /* cell 0 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x02, /* cell 1 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, /* cell 2 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, /* cell 3 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, /* cell 4 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, /* cell 5 */\n"
              "    0x00, 0x00, 0x00, 0x00, 0x00, /* cell 6 */\n"
              "    0x00, 0x00, 0xFE, 0x00, 0x00, /* cell 7 */\n"
              "};\n");
    EXPECT_EQ(ParsePatternText(FormatCArray(frame)), frame.EncodeAll());
}

} // namespace
