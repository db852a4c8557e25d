/*
 * Tests reading bitmap font files (gzipped PCF, BDF, OpenType bitmap) through ReadFontFile. Each
 * X11 font is checked dot by dot against an independent parse of what pcf2bdf writes for it. Fonts
 * written by FormatBdf, and by bdftopcf from that BDF, must read back equal to the font they came
 * from. Files that are too large, too tall, damaged or not fonts must give one error line naming
 * the file. ReadFont and Refusal wrap every read, expecting success or refusal, and a test skips
 * when a system font or tool it needs is absent.
 */
#include "media/font_file.h"

#include "core/bdf_font.h"
#include "tests/support/bdf_oracle.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/picture.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Paths are built by appending a file name, so the trailing slash is needed.
const std::string kMisc = "/usr/share/fonts/X11/misc/";

// GTEST_SKIP returns from the test function, so inside a loop one missing file skips the whole
// test, not just that pass.
#define SKIP_WITHOUT(path)                                                                         \
    if (!fs::exists(path))                                                                         \
    GTEST_SKIP() << (path) << " is not here (Debian's xfonts-base has it)"

// The X11 font as pcf2bdf writes it, or a skip when pcf2bdf is missing.
#define BDF_OF(variable, pcfGz, folder)                                                            \
    const std::optional<std::string> variable = Pcf2Bdf(pcfGz, (folder).Path());                   \
    if (!variable)                                                                                 \
    GTEST_SKIP() << "pcf2bdf (Debian's pcf2bdf) or gzip is not installed"

// Failures are recorded without stopping the test, and an empty Font is returned so later
// comparisons fail visibly instead of crashing.
Font ReadFont(const std::string &path) {
    FontFileRead read = ReadFontFile(path);
    EXPECT_TRUE(read.font.has_value()) << read.error;
    EXPECT_EQ(read.error, "");
    return read.font.value_or(Font{});
}

// The error of a file that gives no font: one line that names the file.
std::string Refusal(const std::string &path, const std::string &name = {}) {
    // The error must name the file, or the given name when one is passed, and must hold no
    // newline; it is returned for the caller's own checks.
    const FontFileRead read = ReadFontFile(path);
    EXPECT_FALSE(read.font.has_value());
    EXPECT_NE(read.error.find(name.empty() ? path : name), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << read.error;
    return read.error;
}

// C0 controls below 0x20, plus DEL and the C1 range 0x7F to 0x9F; the reader is expected to leave
// all of these out.
bool Control(long code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

TEST(FontFile, TheX11FontsShowTheirOwnBitmapsOnTheBaseline) {
    for (const char *file : {"5x7-ISO8859-1.pcf.gz", "4x6-ISO8859-1.pcf.gz", "5x7.pcf.gz"}) {
        SCOPED_TRACE(file);
        const std::string path = kMisc + file;
        SKIP_WITHOUT(path);
        ScratchFolder folder;
        BDF_OF(text, path, folder);
        const BdfFile bdf = ParseBdf(*text);
        const Font font = ReadFont(path);
        EXPECT_EQ(font.Name(), bdf.family);

        // Counts only non-control glyphs, so the size check after the loop proves the reader drops
        // control codes and adds no glyph of its own.
        std::size_t shown = 0;
        for (const auto &[code, bitmap] : bdf.glyphs) {
            if (Control(code))
                continue;
            ++shown;
            SCOPED_TRACE("U+" + std::to_string(code));
            const CellGlyph *glyph = font.Find(static_cast<char32_t>(code));
            ASSERT_NE(glyph, nullptr);
            int lastLit = -1;
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    const bool lit = CellDotOf(bdf, bitmap, row, column);
                    EXPECT_EQ(glyph->Lit(row, column), lit) << "row " << row << " col " << column;
                    if (lit)
                        lastLit = std::max(lastLit, column);
                }
            // The advance counts the dark column after the glyph, but never hides a lit dot.
            EXPECT_EQ(glyph->left, 0);
            // The width is the advance less its trailing dark column, widened to cover the last
            // lit dot and kept within 1..5. Advance 6 with the last dot in column 3 gives max(5,
            // 4) = 5; advance 1 with no dot lit gives max(0, 0) = 0, raised to 1.
            EXPECT_EQ(glyph->width, std::clamp(std::max(bitmap.advance - 1, lastLit + 1), 1, 5));
        }
        EXPECT_EQ(font.Glyphs().size(), shown);

        // The same font written by another program as BDF reads as the same font.
        const std::string bdfPath = folder / "font.bdf";
        WriteFile(bdfPath, *text);
        // The pcf2bdf text saved as a .bdf file must read as the very font the PCF gave.
        EXPECT_EQ(ReadFont(bdfPath), font);
    }
}

TEST(FontFile, AFontLargerThanACellIsRefusedWithItsSize) {
    struct Case {
        const char *file;
        const char *size;
    };
    for (const Case c : {Case{"5x8-ISO8859-1.pcf.gz", "5 x 8"}, Case{"6x13.pcf.gz", "6 x 13"}}) {
        SKIP_WITHOUT(kMisc + c.file);
        // The message gives the font's size in dots against the cell's 5 x 7, after the path.
        EXPECT_EQ(Refusal(kMisc + c.file),
                  kMisc + c.file + " is " + c.size + " dots; a cell holds 5 x 7");
    }

    // A 5 x 7 font whose one glyph reaches a row above its ascent, or a column past the cell.
    ScratchFolder folder;
    // Only the first glyph written with this box is changed. The 12 characters replaced are
    // exactly "BBX 5 7 0 -1".
    const std::string fits = FormatBdf(Font::BuiltIn());
    std::string tall = fits;
    // A y offset of 0 instead of -1 raises the box one row, so the font spans 8 rows.
    tall.replace(tall.find("BBX 5 7 0 -1"), 12, "BBX 5 7 0 0");
    WriteFile(folder / "tall.bdf", tall);
    EXPECT_NE(Refusal(folder / "tall.bdf").find(" is 5 x 8 dots;"), std::string::npos);
    std::string wide = fits;
    // An x offset of 1 pushes the box's last column to the sixth, so the font spans 6 columns.
    wide.replace(wide.find("BBX 5 7 0 -1"), 12, "BBX 5 7 1 -1");
    WriteFile(folder / "wide.bdf", wide);
    EXPECT_NE(Refusal(folder / "wide.bdf").find(" is 6 x 7 dots;"), std::string::npos);
}

TEST(FontFile, AWrittenFontReadsBackAsTheSameFontAndBdftopcfTakesIt) {
    Font edges;
    // A name with a space, a hyphen and quotes, which the BDF writer and reader must carry through
    // unchanged.
    edges.SetName("Semi-Bold \"Dots\"");
    // '|' lies in the rightmost column only, '_' fills the bottom row, and the space is blank but
    // still has its own width.
    edges.Set(U'|', GlyphOf({"....#", "....#", "....#", "....#", "....#", "....#", "....#"}, 4, 1));
    edges.Set(U'_', GlyphOf({".....", ".....", ".....", ".....", ".....", ".....", "#####"}, 0, 5));
    edges.Set(U' ', GlyphOf({".....", ".....", ".....", ".....", ".....", ".....", "....."}, 0, 3));
    // Wider than its dots.
    edges.Set(U'.', GlyphOf({".....", ".....", ".....", ".....", ".....", ".....", ".#..."}, 0, 3));
    // Checks that a font with an empty name also round-trips.
    Font unnamed = edges;
    unnamed.SetName("");
    // X11's PCF holds no code past U+FFFF, so this one is only read back.
    Font astral = edges;
    astral.Set(U'\U0001F600',
               GlyphOf({".###.", "#...#", "#.#.#", "#...#", "#.#.#", "#...#", ".###."}, 0, 5));

    std::vector<std::pair<std::string, Font>> fonts{
        {"built-in", Font::BuiltIn()}, {"edges", edges}, {"unnamed", unnamed}, {"astral", astral}};
    if (fs::exists(kMisc + "5x7.pcf.gz"))
        fonts.emplace_back("X11 5x7", ReadFont(kMisc + "5x7.pcf.gz"));
    const std::optional<std::string> bdftopcf = InstalledProgram("bdftopcf");
    ScratchFolder folder;
    for (const auto &[what, font] : fonts) {
        SCOPED_TRACE(what);
        const std::string bdf = folder / (what + ".bdf");
        WriteFile(bdf, FormatBdf(font));
        EXPECT_EQ(ReadFont(bdf), font);
        // Without bdftopcf only the BDF round trip runs; the astral font never goes to PCF.
        if (!bdftopcf || what == "astral")
            continue;
        const std::string pcf = folder / (what + ".pcf");
        // bdftopcf must convert the written BDF silently, and its PCF must read as the same font.
        const ProgramResult converted = RunProgram(*bdftopcf, {"-o", pcf, bdf});
        EXPECT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(converted.err, "");
        EXPECT_EQ(ReadFont(pcf), font);
    }

    // A name longer than an XLFD name holds comes back cut, the glyphs whole.
    Font named = edges;
    // The font is written with a 300-byte name, then the expected font is renamed to the
    // kMaxFontNameBytes prefix the reader must keep.
    named.SetName(std::string(300, 'N'));
    WriteFile(folder / "named.bdf", FormatBdf(named));
    named.SetName(std::string(kMaxFontNameBytes, 'N'));
    EXPECT_EQ(ReadFont(folder / "named.bdf"), named);
    // Marks the test skipped, after the BDF checks have run, when the PCF half could not.
    if (!bdftopcf)
        GTEST_SKIP() << "bdftopcf (Debian's xfonts-utils) is not installed; read back only";
}

// The bitmap of '!' starts 9 columns left of its origin: it stands in the cell from the left
// column, and the glyph's own columns start no further right than the last one.
TEST(FontFile, ABoxFarLeftOfItsOriginStaysInTheCell) {
    ScratchFolder folder;
    std::string text = FormatBdf(Font::BuiltIn());
    // The search starts at '!''s own STARTCHAR, so only that glyph's 13-character box is
    // rewritten.
    const std::size_t bang = text.find("BBX 5 7 -2 -1", text.find("STARTCHAR uni0021"));
    text.replace(bang, 13, "BBX 5 7 -9 -1");
    WriteFile(folder / "far.bdf", text);
    const Font font = ReadFont(folder / "far.bdf");
    const CellGlyph &glyph = *font.Find(U'!');
    // The dots are unchanged, moved back into the cell; only left and width reflect the far
    // offset.
    EXPECT_EQ(glyph.rows, Font::BuiltIn().Find(U'!')->rows);
    EXPECT_EQ(glyph.left, 4);
    EXPECT_EQ(glyph.width, 1);
    // The shifted glyph must survive another write and read unchanged.
    WriteFile(folder / "again.bdf", FormatBdf(font));
    EXPECT_EQ(ReadFont(folder / "again.bdf"), font);
}

TEST(FontFile, AnOpenTypeBitmapFontGivesTheStrikeThatFits) {
    const std::optional<std::string> fonttosfnt = InstalledProgram("fonttosfnt");
    if (!fonttosfnt)
        GTEST_SKIP() << "fonttosfnt (Debian's xfonts-utils) is not installed";
    // All three fonts are checked before any strike is built, so a missing one skips the test
    // before fonttosfnt runs.
    for (const char *file : {"5x7.pcf.gz", "5x8.pcf.gz", "6x13.pcf.gz"})
        SKIP_WITHOUT(kMisc + file);
    ScratchFolder folder;
    for (const char *file : {"5x7", "5x8", "6x13"}) {
        BDF_OF(text, kMisc + file + ".pcf.gz", folder);
        WriteFile(folder / (std::string(file) + ".bdf"), *text);
    }
    // Builds an OpenType bitmap file in the scratch folder from the named BDF strikes and returns
    // its path.
    const auto otb = [&](const std::string &name, const std::vector<std::string> &strikes) {
        std::vector<std::string> args{"-o", folder / name};
        for (const std::string &strike : strikes)
            args.push_back(folder / (strike + ".bdf"));
        const ProgramResult made = RunProgram(*fonttosfnt, args);
        EXPECT_EQ(made.status, 0) << made.err;
        return folder / name;
    };

    const Font pcf = ReadFont(kMisc + "5x7.pcf.gz");
    EXPECT_EQ(ReadFont(otb("5x7.otb", {"5x7"})), pcf);
    // With a taller strike beside it, the 5 x 7 one is read: every glyph it has is as in the PCF.
    const Font two = ReadFont(otb("both.otb", {"5x8", "5x7"}));
    // Only glyphs the PCF has are compared; the combined file must give each of them exactly as
    // the PCF does.
    for (const auto &[code, glyph] : pcf.Glyphs())
        EXPECT_EQ(two.GlyphOf(code), glyph) << "U+" << std::to_string(code);
    // With no 5 x 7 strike, the error reports 5 x 8 dots rather than 6 x 13.
    EXPECT_NE(Refusal(otb("tall.otb", {"6x13", "5x8"})).find(" is 5 x 8 dots;"), std::string::npos);
}

TEST(FontFile, AFileThatIsNoFontOrADamagedOneGivesOneLineNamingIt) {
    ScratchFolder folder;
    const std::string bdf = FormatBdf(Font::BuiltIn());
    // pcf and gz stay empty when the font or gzip is missing, and their cases are then skipped.
    std::string pcf;
    std::string gz;
    if (fs::exists(kMisc + "5x7-ISO8859-1.pcf.gz")) {
        gz = ReadFile(kMisc + "5x7-ISO8859-1.pcf.gz");
        if (const std::optional<std::string> gzip = InstalledProgram("gzip"))
            pcf = RunProgram(*gzip, {"-dc", kMisc + "5x7-ISO8859-1.pcf.gz"}).out;
    }
    struct Case {
        const char *what;
        std::string bytes;
    };
    // Each case is either not a font or a valid file cut short; bdf-no-end stops just before the
    // last ENDCHAR.
    const Case cases[] = {
        {"empty", ""},
        {"garbage", std::string(3000, '\x5A') + "\x01\x02\x03"},
        {"text", "STARTFONT is what this line says, and nothing follows\n"},
        {"bdf-head", bdf.substr(0, 300)},
        {"bdf-half", bdf.substr(0, bdf.size() / 2)},
        {"bdf-no-end", bdf.substr(0, bdf.rfind("ENDCHAR"))},
        {"pcf-head", pcf.substr(0, 200)},
        {"pcf-half", pcf.substr(0, pcf.size() / 2)},
        {"gz-half", gz.substr(0, gz.size() / 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the "empty" case is meant to be empty; other empty cases lack their source and are
        // skipped.
        if (c.bytes.empty() && std::string(c.what) != "empty")
            continue;
        WriteFile(folder / c.what, c.bytes);
        Refusal(folder / c.what);
    }
    // A missing file's error carries the system's "No such file" text, and a folder's error says
    // it is a folder.
    EXPECT_NE(Refusal(folder / "missing").find("No such file"), std::string::npos);
    EXPECT_NE(Refusal(folder.Path()).find("folder"), std::string::npos);
    if (fs::exists(kMisc + "5x7-KOI8-R.pcf.gz")) {
        // A font in a non-Unicode encoding is refused, with Unicode named in the reason.
        EXPECT_NE(Refusal(kMisc + "5x7-KOI8-R.pcf.gz").find("Unicode"), std::string::npos);
    }
    const std::string outline = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (fs::exists(outline)) {
        // An outline font holds no bitmaps and is refused for that.
        EXPECT_NE(Refusal(outline).find("no bitmaps"), std::string::npos);
    }
}

TEST(FontFile, TheWorkIsBoundedBySizeAndGlyphs) {
    ScratchFolder folder;
    // One byte over kMaxFontFileBytes; the content does not matter, since the size is refused
    // first.
    WriteFile(folder / "large.bdf", std::string(kMaxFontFileBytes + 1, ' '));
    EXPECT_NE(Refusal(folder / "large.bdf").find("16 MiB"), std::string::npos);

    // A small file that unpacks past the bound.
    const std::string bomb = folder / "bomb.pcf.gz";
    gzFile packed = gzopen(bomb.c_str(), "wb9");
    ASSERT_NE(packed, nullptr);
    const std::string zeros(1 << 20, '\0');
    // Writes 1 MiB blocks of zeros while the total so far is at most the bound, so the unpacked
    // size ends one block past the last whole MiB at or below it, always over the bound.
    for (std::size_t done = 0; done <= kMaxFontFileBytes; done += zeros.size())
        ASSERT_EQ(gzwrite(packed, zeros.data(), static_cast<unsigned>(zeros.size())),
                  static_cast<int>(zeros.size()));
    ASSERT_EQ(gzclose(packed), Z_OK);
    // At compression level 9 the packed file stays under a hundredth of the bound, so the refusal
    // can only come from the unpacked size.
    ASSERT_LT(fs::file_size(bomb), kMaxFontFileBytes / 100);
    EXPECT_NE(Refusal(bomb).find("unpacks to more than 16 MiB"), std::string::npos);

    Font many;
    const CellGlyph dot =
        GlyphOf({".....", ".....", ".....", "..#..", ".....", ".....", "....."}, 2, 1);
    // kMaxFontGlyphs + 1 glyphs from U+10000 upward, all outside the control ranges, so none are
    // dropped before the count is checked.
    for (char32_t code = 0x10000; code < 0x10000 + kMaxFontGlyphs + 1; ++code)
        many.Set(code, dot);
    WriteFile(folder / "many.bdf", FormatBdf(many));
    EXPECT_NE(Refusal(folder / "many.bdf").find("more than 65536"), std::string::npos);
}

} // namespace
