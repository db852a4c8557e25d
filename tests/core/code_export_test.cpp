/*
 * Exports a two-frame sequence with FormatCode in each hand-worked layout and checks the text by
 * running it: C and Arduino text is compiled with cc, and Python and JSON text is read by python3.
 * Each program prints the words in decimal, which are compared with the expected lines. Other
 * tests paste exported text back through ParseCode in another base and language, check the byte
 * order of the Binary form and the names each language allows, and list the refusals ParseCode
 * gives for text that does not fit.
 */
#include "core/code_export.h"

#include "code_words.h"
#include "core/pattern_text.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/random_frames.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The bases cycle over the hand-worked layouts and are picked by index when pasting back, so their
// order here matters.
constexpr CodeBase kBases[] = {CodeBase::Hexadecimal, CodeBase::Decimal, CodeBase::Binary};
constexpr CodeLanguage kTextLanguages[] = {CodeLanguage::C, CodeLanguage::Arduino,
                                           CodeLanguage::Python, CodeLanguage::Json};

// Keeps the layout's orientation, directions, bit order and word size, and replaces only the base
// and the language.
CodeLayout In(CodeLayout layout, CodeBase base, CodeLanguage language) {
    layout.base = base;
    layout.language = language;
    return layout;
}

// The three dots at a long duration, then every dot lit at the shortest.
Sequence Exported() { return Sequence({{ThreeDots(), 1500}, {AllLit(), kMinDurationMs}}); }

// What the programs below print for Exported(): a line a frame, its words in decimal and its
// duration.
std::string Lines(const HandWords &hand) {
    // Frame f pairs words[f] with durations[f] in the frame order of Exported(), so each line
    // reads like "w0 w1 ... 1500".
    const std::vector<std::uint64_t> words[] = {AllWords(hand), LitWords(hand)};
    const int durations[] = {1500, kMinDurationMs};
    std::string lines;
    for (int f = 0; f < 2; ++f) {
        for (const std::uint64_t word : words[f])
            lines += std::to_string(word) + " ";
        lines += std::to_string(durations[f]) + "\n";
    }
    return lines;
}

// Prints the exported arrays as Lines() does, after a line with the size of one word in bytes.
constexpr const char *kDriver = R"(#include <stdio.h>
#include "exported.h"
int main(void) {
    printf("%u\n", (unsigned)sizeof logo[0][0]);
    for (unsigned f = 0; f < sizeof logo / sizeof logo[0]; ++f) {
        for (unsigned w = 0; w < sizeof logo[0] / sizeof logo[0][0]; ++w)
            printf("%llu ", (unsigned long long)logo[f][w]);
        printf("%u\n", (unsigned)logo_durations[f]);
    }
    return 0;
}
)";

// The Arduino core's header, as far as a compiler off the board needs it.
constexpr const char *kPgmspace = "#include <stdint.h>\n#include <string.h>\n#define PROGMEM\n";

// The exported module's folder arrives as the first argument and goes first on the module path, so
// "import exported" finds that file.
constexpr const char *kPythonDriver = R"(import sys
sys.path.insert(0, sys.argv[1])
import exported
assert len(exported.logo) == len(exported.logo_durations)
for words, ms in zip(exported.logo, exported.logo_durations):
    print(" ".join(str(w) for w in words), ms)
)";

// The layout's names, then the lines; a hexadecimal or binary word must be a string, a decimal
// one a number.
constexpr const char *kJsonDriver = R"(import json, sys
d = json.load(open(sys.argv[1]))
assert d["name"] == "logo"
L = d["layout"]
print(L["orientation"], L["vertical"], L["horizontal"], L["bitOrder"], L["wordBits"], L["base"])
assert len(d["frames"]) == len(d["durations"])
for words, ms in zip(d["frames"], d["durations"]):
    assert all(isinstance(w, str) == (L["base"] != "dec") for w in words)
    print(" ".join(str(int(w, 0) if isinstance(w, str) else w) for w in words), ms)
)";

class CodeExportPrograms : public ::testing::Test {
protected:
    // The program's standard output, after a failure that shows what it said.
    std::string Run(const std::string &program, const std::vector<std::string> &args) {
        // A nonzero exit status fails the test, but the output is still returned so that the
        // comparison below also shows what came out.
        const ProgramResult result = RunProgram(program, args);
        EXPECT_EQ(result.status, 0) << program << ": " << result.err;
        return result.out;
    }

    ScratchFolder m_folder;
};

// Each layout's words as the C compiler and python3 read the exported text, in a base that
// changes from layout to layout.
TEST_F(CodeExportPrograms, CompiledAndImportedValuesAreTheHandWorkedWords) {
    // If either tool path is empty, the whole test is skipped rather than failed.
    if (std::string(ORVANE_CC).empty() || std::string(ORVANE_PYTHON3).empty())
        GTEST_SKIP() << "needs cc and python3";
    WriteFile(m_folder / "main.c", kDriver);
    // The avr folder, reached through -I, lets the Arduino text's include of avr/pgmspace.h
    // resolve off the board.
    std::filesystem::create_directory(m_folder.Path() / "avr");
    WriteFile(m_folder / "avr/pgmspace.h", kPgmspace);
    int i = 0;
    for (const HandWords &hand : kHandWords) {
        // The first hand-worked layout takes hexadecimal, the second decimal, the third binary,
        // and the fourth hexadecimal again.
        const CodeBase base = kBases[i++ % 3];
        for (const CodeLanguage language : kTextLanguages) {
            const CodeLayout layout = In(hand.layout, base, language);
            SCOPED_TRACE(std::string(hand.name) + ", " + BaseName(base) + ", " +
                         LanguageName(language));
            const std::string text = FormatCode(Exported(), layout, "logo").value();
            std::string out;
            switch (language) {
            case CodeLanguage::C:
            case CodeLanguage::Arduino: {
                WriteFile(m_folder / "exported.h", text);
                // -Werror turns any warning raised by the exported header into a failed compile.
                Run(ORVANE_CC,
                    {"-std=gnu17", "-Wall", "-Wextra", "-Werror", "-I", m_folder.Path().string(),
                     "-o", m_folder / "driver", m_folder / "main.c"});
                out = Run(m_folder / "driver", {});
                // The driver's first line is the size of one word in bytes, and stoul stops
                // reading at the newline.
                const std::size_t bytes = std::stoul(out);
                // Arduino's exact types; C's smallest standard type that holds the word.
                const std::size_t smallest[] = {1, 2, sizeof(unsigned long), 8};
                // Word sizes 8, 16, 32 and 64 pick entries 0 to 3. For 32-bit words C is expected
                // to use unsigned long, so 4 or 8 bytes depending on the host, while Arduino
                // always takes wordBits / 8.
                const int k = hand.layout.wordBits == 8    ? 0
                              : hand.layout.wordBits == 16 ? 1
                              : hand.layout.wordBits == 32 ? 2
                                                           : 3;
                EXPECT_EQ(bytes, language == CodeLanguage::Arduino
                                     ? std::size_t(hand.layout.wordBits / 8)
                                     : smallest[k]);
                // Drops the size line so that only the frame lines are compared with Lines().
                out = out.substr(out.find('\n') + 1);
                break;
            }
            case CodeLanguage::Python:
                WriteFile(m_folder / "exported.py", text);
                // -B keeps python3 from writing a bytecode cache into the folder.
                out = Run(ORVANE_PYTHON3, {"-B", "-c", kPythonDriver, m_folder.Path().string()});
                break;
            default: {
                WriteFile(m_folder / "exported.json", text);
                out = Run(ORVANE_PYTHON3, {"-c", kJsonDriver, m_folder / "exported.json"});
                // The JSON driver's first line echoes the layout's names, which must match what
                // these helpers give for the layout.
                const std::string names =
                    std::string(OrientationName(layout.orientation)) + " " +
                    VerticalName(layout.fromBottom) + " " + HorizontalName(layout.fromRight) + " " +
                    BitOrderName(layout.lsbFirst) + " " + std::to_string(layout.wordBits) + " " +
                    BaseName(base) + "\n";
                EXPECT_EQ(out.substr(0, out.find('\n') + 1), names);
                out = out.substr(out.find('\n') + 1);
                break;
            }
            }
            EXPECT_EQ(out, Lines(hand));
        }
    }
}

// Random frames at the ends of the durations' range, read back in the same layout but given in
// another base and language: the base and the form are found in the text.
TEST(CodeExport, EveryTextFormPastesBackInItsLayout) {
    // A fixed seed makes the random frames the same on every run.
    std::mt19937 random(3);
    for (const HandWords &hand : kHandWords) {
        // The shortest and longest durations allowed, and one in between.
        const Sequence sequence({{RandomFrame(random), kMinDurationMs},
                                 {RandomFrame(random), kMaxDurationMs},
                                 {RandomFrame(random), 345}});
        for (const CodeBase base : kBases)
            for (const CodeLanguage language : kTextLanguages) {
                SCOPED_TRACE(std::string(hand.name) + ", " + BaseName(base) + ", " +
                             LanguageName(language));
                const std::string text =
                    FormatCode(sequence, In(hand.layout, base, language), kDefaultCArrayName)
                        .value();
                const CodePaste pasted =
                    ParseCode(text, In(hand.layout, kBases[(int(base) + 1) % 3], CodeLanguage::C));
                ASSERT_TRUE(pasted.sequence.has_value()) << text;
                EXPECT_TRUE(pasted.sequence->SameFrames(sequence));
                EXPECT_EQ(pasted.refusal, "");
                // The one-frame paste takes none of them.
                EXPECT_FALSE(ParsePatternText(text).has_value());
            }
    }
}

// JSON names its layout, so it reads back whatever layout the paste is in; the other forms read
// in another layout give nothing or other dots, never the same frames.
TEST(CodeExport, OnlyJsonCarriesItsLayout) {
    const HandWords &rows = kHandWords[6];
    const CodeLayout json = In(rows.layout, CodeBase::Decimal, CodeLanguage::Json);
    // The JSON text is pasted with the default layout yet gives Exported()'s frames, because its
    // own layout names are what count.
    const CodePaste pasted = ParseCode(FormatCode(Exported(), json, "x").value(), CodeLayout{});
    ASSERT_TRUE(pasted.sequence.has_value());
    EXPECT_TRUE(pasted.sequence->SameFrames(Exported()));

    const CodeLayout fromRight = kHandWords[1].layout;
    const std::string c = FormatCode(Exported(), fromRight, "x").value();
    EXPECT_FALSE(ParseCode(c, rows.layout).sequence.has_value()); // 40 words, not 35
    // The same C text read in the default layout does parse, but into frames other than the ones
    // exported from the right.
    const auto mirrored = ParseCode(c, CodeLayout{}).sequence;
    ASSERT_TRUE(mirrored.has_value());
    EXPECT_FALSE(mirrored->SameFrames(Exported()));
}

TEST(CodeExport, BinaryIsTheWordsLeastSignificantByteFirst) {
    const Sequence dark({{ThreeDots(), 1500}, {DotMatrixFrame{}, kMinDurationMs}});
    const HandWords &rows16 = kHandWords[8];
    const std::string bytes =
        FormatCode(dark, In(rows16.layout, CodeBase::Decimal, CodeLanguage::Binary), "").value();
    // Each 16-bit word is written low byte first. Word 0, 0x8000, becomes 00 80 at bytes 0 and 1,
    // and word 20, 0x0100, becomes 00 01 at bytes 40 and 41; the dark second frame is all zero.
    std::string expected(2 * 21 * 2, '\0'); // two frames of 21 words of 2 bytes
    expected[1] = '\x80';                   // word 0, 0x8000
    expected[2 * 9] = '\x08';               // word 9, 0x0008
    expected[2 * 20 + 1] = '\x01';          // word 20, 0x0100
    EXPECT_EQ(bytes, expected);
    // Two frames of 40 words of 8 bytes give 640 bytes. Word 0, 0x40, is 40 followed by seven zero
    // bytes, and byte 8, the first of word 1, is zero too.
    const std::string columns64 =
        FormatCode(dark, In(kHandWords[5].layout, {}, CodeLanguage::Binary), "").value();
    ASSERT_EQ(columns64.size(), 2u * 40 * 8);
    EXPECT_EQ(columns64.substr(0, 9), std::string("\x40\0\0\0\0\0\0\0\0", 9)); // word 0, 0x40
}

TEST(CodeExport, NamesMustSuitTheLanguage) {
    // A name legal in C may still be refused in Python, and Binary accepts an empty name.
    EXPECT_TRUE(IsCodeName("lambda", CodeLanguage::C));
    EXPECT_FALSE(IsCodeName("lambda", CodeLanguage::Python));
    EXPECT_FALSE(IsCodeName("None", CodeLanguage::Python));
    EXPECT_FALSE(IsCodeName("int", CodeLanguage::Python));
    EXPECT_FALSE(IsCodeName("2x", CodeLanguage::Json));
    EXPECT_TRUE(IsCodeName("", CodeLanguage::Binary));
    EXPECT_FALSE(FormatCode(Exported(), In({}, {}, CodeLanguage::Python), "class").has_value());
    CodeLayout odd;
    // A 12-bit word size is refused both when exporting and when pasting.
    odd.wordBits = 12;
    EXPECT_FALSE(FormatCode(Exported(), odd, "x").has_value());
    EXPECT_FALSE(ParseCode(FormatCode(Exported(), {}, "x").value(), odd).sequence.has_value());
}

// Texts of the forms that do not fit their layout: nothing, or a refusal that says why.
TEST(CodeExport, ParseRefusesWhatDoesNotFit) {
    // This layout reads seven words a frame, as dark64 holds, while the default layout reads
    // forty.
    const CodeLayout rows64 = kHandWords[10].layout;
    const std::string dark64 = "[0, 0, 0, 0, 0, 0, 0]";
    const std::string &darkJson = dark64;
    // json64 leaves the frames array open, so each case adds its frames and then closes the array
    // and the object itself.
    const std::string json64 =
        R"({"layout": {"orientation": "rows", "vertical": "top", "horizontal": "left",
            "bitOrder": "msb", "wordBits": 64, "base": "dec"}, "frames": [)";
    std::string tooMany = json64;
    // Writes kMaxFrames + 1 dark frames, with commas between them and the closing ]} after the
    // last, one more than a sequence may hold.
    for (std::size_t i = 0; i <= kMaxFrames; ++i)
        tooMany += darkJson + (i < kMaxFrames ? "," : "]}");
    // forty is "0, 0, ..." with 40 zeros, and substr(1) drops the first zero so a case can put its
    // own first word in front. The suffix case lists five words, and substr(13) skips one zero and
    // four ", 0", leaving 35 for 40 in all.
    std::string forty = "0";
    for (int i = 1; i < 40; ++i)
        forty += ", 0";
    // An empty refusal means the text gives neither a sequence nor a message, and a nonempty one
    // must match word for word.
    const struct {
        const char *name;
        std::string text;
        CodeLayout layout;
        const char *refusal; // nullptr: the text gives a sequence
    } cases[] = {
        {"Python in range", "f = [" + dark64 + "]\nf_durations = [10]", rows64, nullptr},
        {"JSON in range", json64 + darkJson + "], \"durations\": [60000]}", {}, nullptr},
        {"JSON without durations", json64 + darkJson + "]}", {}, nullptr},
        {"C words with suffixes",
         "x = {{0u, 0UL, 0ull, 0x1LL, 0b1u" + forty.substr(13) + "}};",
         {},
         nullptr},
        {"Python duration too short", "f = [" + dark64 + dark64 + "]\nf_durations = [10, 9]",
         rows64, "Frame 2 lasts 9 ms; a frame lasts from 10 to 60000 ms."},
        {"JSON duration too long",
         json64 + darkJson + "], \"durations\": [60001]}",
         {},
         "Frame 1 lasts 60001 ms; a frame lasts from 10 to 60000 ms."},
        {"JSON frame too many",
         tooMany,
         {},
         "It holds 10001 frames; a sequence holds at most 10000."},
        {"a word too wide", "x = {{0x100" + forty.substr(1) + "}};", {}, ""},
        {"a 64-bit word past 64 bits", "f = [[18446744073709551616, 0, 0, 0, 0, 0, 0]]", rows64,
         ""},
        {"an octal-looking word", "x = {{010" + forty.substr(1) + "}};", {}, ""},
        {"four suffix letters", "x = {{0uLLL" + forty.substr(1) + "}};", {}, ""},
        {"a suffix in Python", "f = [[0u, 0, 0, 0, 0, 0, 0]]", rows64, ""},
        {"Python too few durations", "f = [" + dark64 + dark64 + "]\nf_durations = [10]", rows64,
         ""},
        {"Python words in braces", "f = {" + dark64 + "}", rows64, ""},
        {"JSON without its layout", R"({"frames": [[0, 0, 0, 0, 0, 0, 0]], "durations": [200]})",
         rows64, ""},
        {"JSON of an unknown orientation",
         [&] {
             // The first "rows" in the text is the orientation's value, so replacing it leaves the
             // orientation unknown.
             std::string text = json64 + darkJson + "]}";
             return text.replace(text.find("rows"), 4, "diagonals");
         }(),
         {},
         ""},
        {"JSON negative word", json64 + "[-1, 0, 0, 0, 0, 0, 0]]}", {}, ""},
        {"JSON fraction", json64 + "[0.5, 0, 0, 0, 0, 0, 0]]}", {}, ""},
        {"JSON followed by text", json64 + darkJson + "]} x", {}, ""},
        {"JSON unclosed", json64 + darkJson, {}, ""},
        {"JSON nested too deep", std::string(40, '[') + std::string(40, ']'), {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CodePaste pasted = ParseCode(c.text, c.layout);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(pasted.sequence.has_value()) << c.text.substr(0, 400);
            EXPECT_EQ(pasted.refusal, "");
        } else {
            EXPECT_FALSE(pasted.sequence.has_value());
            EXPECT_EQ(pasted.refusal, c.refusal);
        }
    }
}

} // namespace
