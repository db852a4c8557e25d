/*
 * ParsePatternText must turn the saved text of one frame, or 40 C hex bytes either bare or inside
 * one C initializer, into a column sequence, and return nothing for any other text.
 * FormatCSequence and ParseCSequence must round-trip multi-frame C arrays with their durations,
 * and no multi-frame export may pass as one frame. The helpers build a sequence of distinct codes,
 * its copy with bit 0 cleared, a frame decoded from codes, and printed token lists, which the case
 * tables splice with substr to drop, cut or replace single tokens. Only durations and frame counts
 * that do not fit get a refusal message.
 */
#include "core/pattern_text.h"

#include "core/pattern_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// 40 different codes, odd ones among them, so a dropped, doubled or reordered token shows.
ColumnSequence Distinct() {
    ColumnSequence codes{};
    // k*37+5 gives 5, 42 and 79 for k = 0, 1 and 2, so odd and even codes alternate from the
    // start.
    for (int k = 0; k < kColumnCodes; ++k)
        codes[k] = static_cast<ColumnCode>(k * 37 + 5);
    return codes;
}

// Clears bit 0 of each code, so 79 becomes 78; a frame keeps rows in bits 7 to 1 only, so this is
// what any text that passes through a frame yields.
ColumnSequence Even(ColumnSequence codes) {
    for (auto &code : codes)
        code &= 0xFE;
    return codes;
}

// FrameOf(Distinct()) and FrameOf(Even(Distinct())) give the same frame, as
// PastedOddCodesLoseBitZeroInTheFrame shows by encoding it back to the even codes.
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
        // The widest format used, "0X%04X", writes six characters, well inside the 16-byte token.
        std::snprintf(token, sizeof token, format, static_cast<unsigned>(codes[k]));
        text += token;
        // The separator goes only between tokens, so no list ends with one unless a case appends
        // it.
        if (k + 1 < kColumnCodes)
            text += separator;
        // With five columns per cell, lineEnd follows tokens 4, 9 and so on up to 39, after any
        // separator, so "\t0x%02X" with "," and "\r\n" gives "\t0x99,\r\n\t0xBE" where cells 0 and
        // 1 meet.
        if (k % kColumns == kColumns - 1)
            text += lineEnd;
    }
    return text;
}

// Saved text of the distinct frame; since the frame dropped bit 0, the saved cases expect the even
// codes back.
const std::string kSaved = FormatPattern(FrameOf(Distinct()));
// Each entry of kList with its separator takes six characters ("0x05, "), so substr(6) drops the
// first code and substr(0, 6) keeps it with its comma, which the garbage cases use to replace or
// double the first entry.
const std::string kList = Printed(Distinct(), "0x%02x", ", ");
// The one-frame C array earlier versions exported, which paste must still take.
const std::string kExported =
    "/* Orvane pattern: 8 cells x 5 columns, row 0 in bit 7 ... row 6 in bit 1 */\n"
    "static const unsigned char orvane_pattern[40] = {\n" +
    Printed(Even(Distinct()), " 0x%02X,", "", " /* cell */\n") + "};\n";

// A nullopt in codes means the paste is refused, which leaves the field as it was.
struct PasteCase {
    const char *name;
    std::string text;
    std::optional<ColumnSequence> codes;
};

// Each case holds 40 tokens unless the count itself is tested: "39 codes" drops the five
// characters "0x05," from a comma-only list, and "tokens run together" puts "0x120x34" where
// kList's first two codes were, so its refusal rests on the joined token.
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
         // The text holds 0x01 and 0x02 in place of the first two codes, with a block comment
         // between them; the other 38 come from ",0x%02X" tokens, whose first two take the ten
         // characters substr(10) removes.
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

// Comparing the optionals checks both that a paste is taken or refused and, when taken, every code
// in order; the two traces name the failing case and show its text.
TEST(ParsePatternText, TakesSavedTextAndCHexBytesAndRefusesAllElse) {
    for (const auto &c : kPasteCases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePatternText(c.text), c.codes);
    }
}

// The parser keeps a pasted odd code such as 79, but decoding into a frame and encoding again
// gives 78, since bit 0 holds no row.
TEST(ParsePatternText, PastedOddCodesLoseBitZeroInTheFrame) {
    const auto codes = ParsePatternText(Printed(Distinct(), "0x%02X", ","));
    ASSERT_TRUE(codes.has_value());
    DotMatrixFrame frame;
    frame.DecodeAll(*codes);
    EXPECT_EQ(frame.EncodeAll(), Even(Distinct()));
}

// Keywords are refused even when they come from later C or from C++ ("_Bool", "bool"), while a
// keyword used as a prefix ("staticx") or in another case ("Int") is a valid name; non-ASCII bytes
// and punctuation make a name invalid.
TEST(IsCIdentifier, TakesLettersDigitsAndUnderscoresButNoKeyword) {
    for (const char *name : {"orvane_pattern", "_x", "A1", "logo_2", "Int", "_", "staticx"})
        EXPECT_TRUE(IsCIdentifier(name)) << name;
    for (const char *name : {"", "1a", "a-b", "a b", "caf\xC3\xA9", "x[1]", "int", "static",
                             "unsigned", "_Bool", "while", "bool", "x;y"})
        EXPECT_FALSE(IsCIdentifier(name)) << name;
}

// Three frames: the test pattern with a long duration, a dark frame, every dot lit at the shortest.
Sequence ThreeFrames() {
    return Sequence({{FrameOf(Distinct()), 1500}, {}, {FrameOf(ColumnSequence{0xFE}), 10}});
}

// Toggle takes cell, row and column, as the expected text bears out: row 0 of cell 0's column 0 is
// bit 7, 0x80, and row 6 of cell 7's column 4 is bit 1, 0x02.
TEST(FormatCSequence, PrintsEveryFrameAndTheDurations) {
    DotMatrixFrame first;
    first.Toggle(0, 0, 0); // 0x80
    first.Toggle(7, 6, 4); // 0x02
    // The second frame's kDefaultDurationMs comes out as 200 in the durations array.
    const Sequence sequence({{first, 500}, {DotMatrixFrame{}, kDefaultDurationMs}});
    // Frames follow each other with "}," and the last closes with "}", each cell sits on its own
    // line with a trailing comma, and the durations list also ends with a comma.
    EXPECT_EQ(FormatCSequence(sequence, "logo"),
              "/* Orvane sequence: 2 frames of 8 cells x 5 columns, row 0 in bit 7 ... row 6 in "
              "bit 1 */\n"
              "static const unsigned char logo[2][40] = {\n"
              "    { /* frame 1 */\n"
              "        0x80, 0x00, 0x00, 0x00, 0x00, /* cell 0 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 1 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 2 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 3 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 4 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 5 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 6 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x02, /* cell 7 */\n"
              "    },\n"
              "    { /* frame 2 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 0 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 1 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 2 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 3 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 4 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 5 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 6 */\n"
              "        0x00, 0x00, 0x00, 0x00, 0x00, /* cell 7 */\n"
              "    }\n"
              "};\n"
              "/* How long each frame shows, in milliseconds */\n"
              "static const unsigned short logo_durations[2] = {\n"
              "    500, 200,\n"
              "};\n");
    // A name that starts with a digit, or an empty one, gives no text at all rather than a changed
    // name.
    EXPECT_FALSE(FormatCSequence(sequence, "2logo").has_value());
    EXPECT_FALSE(FormatCSequence(sequence, "").has_value());
}

// The sequences cover three frames, an empty sequence, eleven frames whose numbers run to two
// digits, and the full kMaxFrames; each must parse back to the same frames and be refused as a
// one-frame paste.
TEST(ParseCSequence, ReadsTheExportBackAndNoOneFrameParserTakesIt) {
    std::vector<TimedFrame> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back({FrameOf(ColumnSequence{static_cast<ColumnCode>(2 * i)}), 100 + i});
    std::vector<TimedFrame> most(kMaxFrames, TimedFrame{FrameOf(Distinct()), 300});
    for (const Sequence &sequence :
         {ThreeFrames(), Sequence(), Sequence(eleven), Sequence(std::move(most))}) {
        SCOPED_TRACE(sequence.Count());
        // value() throws if the default name were refused as an identifier, which fails the test.
        const std::string text = FormatCSequence(sequence, kDefaultCArrayName).value();
        const auto parsed = ParseCSequence(text).sequence;
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->SameFrames(sequence));
        EXPECT_FALSE(ParsePatternText(text).has_value());
    }
}

TEST(ParseCSequence, TakesHandWrittenDefinitionsAndRefusesAllElse) {
    const std::string a = "{" + kList + "}";
    const std::string b = "{" + Printed(ColumnSequence{0x80}, "0x%02X", ",") + "}";
    // kDefaultDurationMs prints as 200 in the export above, so the texts below that give "200,
    // 700" read back as ab.
    const Sequence ab({{FrameOf(Distinct()), kDefaultDurationMs}, {FrameOf({0x80}), 700}});
    // A definition without a durations list must give frames built with no duration, as in the
    // first case.
    const struct {
        const char *name;
        std::string text;
        std::optional<Sequence> sequence;
    } cases[] = {
        {"no durations", "uint8_t f[][40] = {" + a + "," + b + ",};",
         Sequence({{FrameOf(Distinct())}, {FrameOf({0x80})}})},
        {"comments and line ends",
         "// two\nx = { /* 1 */ " + a + ",\n" + b + "\n};\nd = {200,\n700};", ab},
        {"blanks between durations", "x = {" + a + " " + b + "}; d = { 200 700, };", ab},
        {"the ends of the durations' range", "x = {" + a + b + "}; d = {10, 60000};",
         Sequence({{FrameOf(Distinct()), 10}, {FrameOf({0x80}), 60000}})},
        {"one frame", "x = {" + b + "};", Sequence({{FrameOf({0x80})}})},
        {"one frame's codes without a group", "x = {" + kList + "};", std::nullopt},
        {"saved text", kSaved, std::nullopt},
        {"the one-frame export", kExported, std::nullopt},
        {"no frames", "x = {};", std::nullopt},
        {"a frame of 39 codes", "x = {{" + Printed(Distinct(), "0x%02X", ",").substr(5) + "}};",
         std::nullopt},
        {"too few durations", "x = {" + a + b + "}; d = {200};", std::nullopt},
        {"too many durations", "x = {" + a + b + "}; d = {200, 200, 200};", std::nullopt},
        {"hexadecimal duration", "x = {" + a + b + "}; d = {200, 0x64};", std::nullopt},
        {"negative duration", "x = {" + a + b + "}; d = {200, -1};", std::nullopt},
        {"no semicolon", "x = {" + a + b + "}", std::nullopt},
        {"no =", "x {" + a + b + "};", std::nullopt},
        {"braces three deep", "x = {{" + a + "}};", std::nullopt},
        {"two commas between frames", "x = {" + a + ",," + b + "};", std::nullopt},
        {"text after the durations", "x = {" + a + b + "}; d = {1, 2}; int y;", std::nullopt},
        {"a third definition", "x = {" + a + b + "}; d = {1, 2}; e = {1, 2};", std::nullopt},
        {"unclosed comment", "x = {" + a + b + "}; /*", std::nullopt},
        {"unclosed frame", "x = {" + a + "{0x00};", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.text);
        const CSequencePaste pasted = ParseCSequence(c.text);
        EXPECT_EQ(pasted.sequence, c.sequence);
        // Only sizes and durations that do not fit give a refusal message; every case here,
        // accepted or not, leaves it empty.
        EXPECT_EQ(pasted.refusal, "");
    }
}

// A sequence that does not fit is refused with the reason, not clamped or called no pattern.
TEST(ParseCSequence, RefusesWhatDoesNotFitAndSaysWhy) {
    // Each copy of a is one braced frame followed by a comma, so most + "};" holds exactly
    // kMaxFrames frames and most + a + "};" one more.
    const std::string a = "{" + kList + "}";
    std::string most = "x = {";
    for (std::size_t i = 0; i < kMaxFrames; ++i)
        most += a + ",";
    const struct {
        const char *name;
        std::string text;
        const char *refusal;
    } cases[] = {
        {"too short", "x = {" + a + a + a + "}; d = {200, 9, 5};",
         "Frame 2 lasts 9 ms; a frame lasts from 10 to 60000 ms."},
        {"too long", "x = {" + a + a + "}; d = {200, 99999999999};",
         "Frame 2 lasts 99999999999 ms; a frame lasts from 10 to 60000 ms."},
        {"zero", "x = {" + a + "}; d = {0};",
         "Frame 1 lasts 0 ms; a frame lasts from 10 to 60000 ms."},
        {"one frame too many", most + a + "};",
         "It holds 10001 frames; a sequence holds at most 10000."},
    };
    // Frames are counted from 1 in the message, and 99999999999, past a 32-bit int, is quoted as
    // written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CSequencePaste pasted = ParseCSequence(c.text);
        EXPECT_FALSE(pasted.sequence.has_value());
        EXPECT_EQ(pasted.refusal, c.refusal);
    }
    // The limit itself fits.
    EXPECT_EQ(ParseCSequence(most + "};").sequence.value().Count(), kMaxFrames);
}

} // namespace
