// orvane-cli and orvane-display, run as built.
#include "tests/support/child_process.h"

#include "core/bdf_font.h"
#include "core/code_export.h"
#include "core/font.h"
#include "core/frame.h"
#include "core/pattern_file.h"
#include "core/scrolling_text.h"
#include "core/sequence_file.h"
#include "core/typed_text.h"
#include "link/display_protocol.h"
#include "link/serial_port.h"
#include "tests/support/bdf_oracle.h"
#include "tests/support/display_stream.h"
#include "tests/support/file_bytes.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"
#ifdef ORVANE_MEDIA
#include "media/field_picture.h"
#include "media/font_file.h"
#include "tests/support/gif_read_back.h"
#include "tests/support/made_images.h"
#endif

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kCli = ORVANE_CLI_PATH;
const std::string kDisplay = ORVANE_DISPLAY_PATH;
// The display draws with '#' and '.' as the CLI does when the locale is not UTF-8.
const std::vector<std::string> kPlainLocale{"LC_ALL=C"};

class ProgramsTest : public ::testing::Test {
protected:
    std::string Write(const std::string &name, const std::string &text) const {
        const std::string path = m_folder / name;
        WriteFile(path, text);
        return path;
    }
    std::string Path(const std::string &name) const { return m_folder / name; }

    ScratchFolder m_folder;
};

bool Exclusive(const PseudoTerminal &pty) {
    int exclusive = -1;
    EXPECT_EQ(::ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    return exclusive != 0;
}

// A terminal as a shell leaves it: canonical, echoing, output processed.
termios CookedLine(const PseudoTerminal &pty) {
    termios line{};
    EXPECT_EQ(::tcgetattr(pty.Slave(), &line), 0);
    line.c_lflag |= ICANON | ECHO | ISIG;
    line.c_oflag |= OPOST | ONLCR;
    line.c_iflag |= ICRNL;
    EXPECT_EQ(::tcsetattr(pty.Slave(), TCSANOW, &line), 0);
    EXPECT_EQ(::tcgetattr(pty.Slave(), &line), 0);
    return line;
}

void ExpectLineAsFound(const PseudoTerminal &pty, const termios &found) {
    termios now{};
    ASSERT_EQ(::tcgetattr(pty.Slave(), &now), 0);
    EXPECT_EQ(now.c_iflag, found.c_iflag);
    EXPECT_EQ(now.c_oflag, found.c_oflag);
    EXPECT_EQ(now.c_cflag, found.c_cflag);
    EXPECT_EQ(now.c_lflag, found.c_lflag);
}

// The test plays the display at the master end: it answers the probe with id and takes the
// upload, or up to `take` of its bytes before it vanishes. Returns everything the port sent.
std::vector<std::uint8_t> PlayDisplay(PseudoTerminal &pty, const std::string &id,
                                      std::size_t take = 88) {
    std::vector<std::uint8_t> got = pty.ReadMaster(2, std::chrono::seconds(10));
    if (!id.empty())
        pty.WriteMaster(id);
    const std::vector<std::uint8_t> upload = pty.ReadMaster(take, std::chrono::seconds(3));
    got.insert(got.end(), upload.begin(), upload.end());
    if (take < 88)
        pty.CloseMaster();
    else
        for (const std::uint8_t byte : pty.ReadMaster(1000, std::chrono::milliseconds(300)))
            got.push_back(byte);
    return got;
}

// Frames that differ, with durations far enough apart that a mix-up shows, the last at the
// default since the display cannot measure how long the last frame it saw lasted.
// A row of the built-in glyph of c as orvane-cli show prints it.
std::string GlyphRow(char c, int row) {
    std::string dots;
    for (int column = 0; column < kColumns; ++column)
        dots += Font::BuiltIn().GlyphOf(static_cast<char32_t>(c)).Lit(row, column) ? '#' : '.';
    return dots;
}

Sequence Animation() {
    std::vector<TimedFrame> frames;
    const char *texts[] = {"ONE", "TWO", "THREE", "FOUR"};
    const int durations[] = {60, 400, 150, kDefaultDurationMs};
    for (int i = 0; i < 4; ++i) {
        TimedFrame frame{{}, durations[i]};
        DrawText(frame.frame, FontText(TextCharacters(texts[i])));
        frames.push_back(frame);
    }
    return Sequence(frames);
}

// A later file changes only the columns it reaches: "0x80,0x4" sets columns 0 and 1 of cell 0
// over an all-lit frame.
TEST_F(ProgramsTest, ShowAndCodesLoadTheFilesInOrderIntoOneFrame) {
    const std::string lit = Write("lit.pat", Repeat("0xFE,", 40));
    const std::string two = Write("two.pat", "0x80,0x4");

    const ProgramResult show = RunProgram(kCli, {"show", lit, two});
    EXPECT_EQ(show.status, 0) << show.err;
    const std::string others = Repeat(" #####", 7) + "\n";
    EXPECT_EQ(show.out, "#.###" + others + ".####" + others + Repeat("..###" + others, 5));

    const ProgramResult codes = RunProgram(kCli, {"codes", lit, two});
    EXPECT_EQ(codes.status, 0) << codes.err;
    EXPECT_EQ(codes.out, "0x80,0x40," + Repeat("0xFE,", 38) + "\n");
    EXPECT_EQ(show.err + codes.err, "");
}

TEST_F(ProgramsTest, TextDrawsEachCharacterInItsCellWithTheFont) {
    const std::string file = Path("text.pat");
    const ProgramResult text = RunProgram(kCli, {"text", "-o", file, "Hi 7"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(ReadFile(file).size(), 200u);

    const ProgramResult show = RunProgram(kCli, {"show", file});
    ASSERT_EQ(show.status, 0) << show.err;
    std::istringstream lines(show.out);
    std::string line;
    for (int row = 0; row < kRows; ++row) {
        ASSERT_TRUE(std::getline(lines, line));
        std::string expected;
        for (const char c : std::string("Hi 7    "))
            expected += (expected.empty() ? "" : " ") + GlyphRow(c, row);
        EXPECT_EQ(line, expected) << "row " << row;
    }

    // Without -o the same text goes to standard output.
    const ProgramResult out = RunProgram(kCli, {"text", "Hi 7"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, ReadFile(file) + "\n");
}

// text and scroll count characters as the window does: what the user sees, a letter with its
// combining accent or an emoji sequence as one, an invisible mark as none.
TEST_F(ProgramsTest, TextAndScrollCountTheCharactersTheUserSees) {
    struct Case {
        const char *name;
        std::string text;
        std::u32string drawn;
        std::string err;
    };
    const std::string none = "orvane-cli: the font has no dots for ";
    const std::string each = "; each shows as '?'\n";
    const Case cases[] = {
        {"letters of two bytes", "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C",
         U"\u00C0\u00C9\u00CE\u00D5\u00DC", ""},
        {"a snowman and a CJK letter the font lacks", "\xE2\x98\x83\xE4\xB8\xAD", U"??",
         none + "\xE2\x98\x83 \xE4\xB8\xAD" + each},
        {"a combining accent", "x\xCC\x81!", U"?!", none + "x\xCC\x81" + each},
        {"a combining accent the font has the letter for", "e\xCC\x81!", U"\u00E9!", ""},
        {"a family joined by ZWJ and a flag",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
         "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7",
         U"??",
         none +
             "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
             "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7" +
             each},
        {"an invisible mark and a variation selector",
         "A\xE2\x80\x8F"
         "B\xEF\xB8\x8E",
         U"AB", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult text = RunProgram(kCli, {"text", c.text});
        EXPECT_EQ(text.status, 0);
        EXPECT_EQ(text.err, c.err);
        DotMatrixFrame expected;
        DrawText(expected, c.drawn);
        EXPECT_EQ(text.out, FormatPattern(expected) + "\n");

        const ProgramResult scroll = RunProgram(kCli, {"scroll", c.text});
        EXPECT_EQ(scroll.status, 0);
        EXPECT_EQ(scroll.err, c.err);
        EXPECT_EQ(scroll.out, FormatSequence(*ScrollingText(c.drawn)));
    }
}

// The sequence a file holds, read back as LOAD reads it.
Sequence Loaded(const std::string &path) {
    Sequence sequence;
    const SequenceLoad load = LoadSequence(path, sequence);
    EXPECT_EQ(load.result, FileResult::Ok);
    EXPECT_EQ(load.unreadLine, 0u) << load.reason;
    return sequence;
}

TEST_F(ProgramsTest, ScrollDrawsAMessageAsTheCoreDrawsIt) {
    struct Case {
        std::vector<std::string> args;
        Sequence expected;
        std::string err;
    };
    const Case cases[] = {
        {{"Hi!"}, *ScrollingText(U"Hi!"), ""},
        {{"--right", "--speed", "25", "Hi!"},
         *ScrollingText(U"Hi!", {ScrollDirection::Right, 25}),
         ""},
        {{"--pages", "--hold", "500", "Hello, world"}, *PagedText(U"Hello, world", 500), ""},
        {{"--pages", "Hello"}, *PagedText(U"Hello", 1000), ""},
        // A character of three bytes the font lacks takes one cell as '?', and each missing one
        // is named once; the letter of two bytes draws.
        {{"caf\xC3\xA9 \xE2\x98\x83\xE2\x98\x83\x01"},
         *ScrollingText(U"caf\u00E9 ???"),
         "orvane-cli: the font has no dots for \xE2\x98\x83 \\x01; each shows as '?'\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args{"scroll", "-o", Path("scroll.seq")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        const ProgramResult saved = RunProgram(kCli, args);
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.err, c.err);
        const Sequence loaded = Loaded(Path("scroll.seq"));
        ASSERT_EQ(loaded.Count(), c.expected.Count());
        for (const std::size_t i : {std::size_t{0}, loaded.Count() / 2, loaded.Count() - 1})
            EXPECT_EQ(loaded.At(i), c.expected.At(i)) << "frame " << i + 1;

        // Without -o the same sequence goes to standard output.
        args.erase(args.begin() + 1, args.begin() + 3);
        const ProgramResult out = RunProgram(kCli, args);
        EXPECT_EQ(out.status, 0);
        // A one-frame file has no line feed; the printed text ends its line.
        EXPECT_EQ(out.out, FormatSequence(c.expected) + (c.expected.Count() == 1 ? "\n" : ""));
    }
    // Every frame moves the strip one column: "Hi!" is 17 columns wide.
    EXPECT_EQ(ScrollingText(U"Hi!")->Count(), 17u + 41u);
}

// tests/media/fixtures/field_40x7.png as show prints it: '#' black, '+' 40 % grey, '.' white.
constexpr const char *kField[kRows] = {
    "#.... ..... ..... ..... ..... ..... ..... ....#",
    ".#... .##.. ##... +++.. ..... ..... ..... ..#..",
    "..#.. #..## ..#.. +++.. ..... ..... ..#.. .#...",
    "...#. ..... ..... ..... ..... ....# ..... #....",
    "..#.. #..## ..#.. +++.. ..... ..#.. ...#. .....",
    ".#... .##.. ##... +++.. ...#. ..... ...#. .....",
    "#.... ..... ..... ..... ..... ..... .#... .....",
};

// The field with the dots of the given levels lit.
std::string FieldLit(const std::string &levels) {
    std::string shown;
    for (const char *row : kField) {
        for (const char *c = row; *c != '\0'; ++c)
            shown += *c == ' ' ? ' ' : levels.find(*c) != std::string::npos ? '#' : '.';
        shown += '\n';
    }
    return shown;
}

// A build without Qt Gui has no import.
#ifdef ORVANE_MEDIA
TEST_F(ProgramsTest, ImportTurnsAPictureIntoAFrameDotForDot) {
    struct Case {
        std::vector<std::string> options;
        std::string lit;
    };
    const Case cases[] = {
        {{}, "#+"},
        {{"--threshold", "30"}, "#"},
        {{"--invert"}, "."},
    };
    const std::string field = std::string(FIXTURE_DIR) + "/field_40x7.png";
    for (const Case &c : cases) {
        std::vector<std::string> args{"import", field, "-o", Path("field.pat")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.lit);
        const ProgramResult imported = RunProgram(kCli, args);
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out + imported.err, "");
        // One frame at the default duration is a pattern file.
        EXPECT_EQ(ReadFile(Path("field.pat")).size(), 200u);
        const ProgramResult show = RunProgram(kCli, {"show", Path("field.pat")}, kPlainLocale);
        EXPECT_EQ(show.out, FieldLit(c.lit));
    }
}

// bar_3_frames.gif: a bar 5 dots wide at columns 0, 10 and 20, shown 100 ms (the GIF says 0),
// 500 ms and 100 s, which the sequence clamps.
TEST_F(ProgramsTest, ImportTurnsAnAnimatedGifIntoASequence) {
    const ProgramResult imported = RunProgram(
        kCli, {"import", std::string(FIXTURE_DIR) + "/bar_3_frames.gif", "-o", Path("bar.seq")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    const Sequence loaded = Loaded(Path("bar.seq"));
    ASSERT_EQ(loaded.Count(), 3u);
    const int durations[] = {100, 500, kMaxDurationMs};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(loaded.At(i).durationMs, durations[i]);
        for (int x = 0; x < kColumns * kCells; ++x)
            for (int y = 0; y < kRows; ++y)
                EXPECT_EQ(loaded.At(i).frame.Dot(x / kColumns, y, x % kColumns) != 0,
                          x >= int(10 * i) && x < int(10 * i + 5))
                    << x << "," << y;
    }
}

// Cut off anywhere after its first frame, an animation gives the frames before the cut, and one
// line names the damage.
TEST_F(ProgramsTest, ImportOfACutAnimationSaysWhereItStopped) {
    const MovingBar bar = MakeMovingBar(45);
    const std::string whole = bar.bytes.toStdString();
    // Within the frame after 1, 10 and 44 whole ones, just after frame 22, and all but the
    // trailer.
    const std::size_t cuts[] = {
        std::size_t(bar.frameEnds[0] + 7), std::size_t(bar.frameEnds[9] + 20),
        std::size_t(bar.frameEnds[21]),    std::size_t(bar.frameEnds[43] + 30),
        std::size_t(bar.frameEnds[44]),
    };
    for (const std::size_t at : cuts) {
        const auto frames = std::count_if(bar.frameEnds.begin(), bar.frameEnds.end(),
                                          [at](qsizetype end) { return std::size_t(end) <= at; });
        SCOPED_TRACE("cut at byte " + std::to_string(at));
        const std::string cut = Write("cut.gif", whole.substr(0, at));
        const ProgramResult damaged = RunProgram(kCli, {"import", cut, "-o", Path("cut.seq")});
        ASSERT_EQ(damaged.status, 0) << damaged.err;
        EXPECT_EQ(damaged.err, "orvane-cli: " + cut + ": the file is damaged after frame " +
                                   std::to_string(frames) +
                                   "; the frames after it cannot be decoded and were left out\n");
        EXPECT_EQ(Loaded(Path("cut.seq")).Count(), std::size_t(frames));
    }
}

// A FIFO gives what came within a second, and no writer is waited for.
TEST_F(ProgramsTest, ImportOfAFifoWaitsNoLongerThanLoad) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ProgramResult result = RunProgram(kCli, {"import", fifo, "-o", Path("out.seq")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvane-cli: can't import " + fifo +
                              ": The file is not an image. Import image reads PNG, BMP, JPEG and "
                              "GIF files.\n");
    EXPECT_FALSE(fs::exists(Path("out.seq")));
}

TEST_F(ProgramsTest, ImportOfWhatIsNotAnImageFailsInOneLineAndWritesNothing) {
    const std::string corrupt = std::string(FIXTURE_DIR) + "/corrupt.png";
    const std::string text = Write("text.png", "no picture here");
    const std::string output = Path("out.seq");
    const std::pair<std::string, std::string> cases[] = {
        {corrupt, "The image cannot be decoded; the file may be damaged"},
        {text, "The file is not an image."},
        {Path("missing.png"), "The file cannot be opened for reading."},
    };
    for (const auto &[image, reason] : cases) {
        SCOPED_TRACE(image);
        const ProgramResult result = RunProgram(kCli, {"import", image, "-o", output});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("orvane-cli: can't import " + image + ": " + reason, 0), 0u)
            << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(output));
    }
    const ProgramResult bad = RunProgram(kCli, {"import", "--threshold", "101", corrupt});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "orvane-cli: --threshold needs a brightness PERCENT from 0 to 100; try "
                       "'orvane-cli --help'\n");
}

// The GIF of a sequence file: a frame per picture at its duration, drawn as the window's field.
TEST_F(ProgramsTest, ExportGifWritesEveryFrameAsTheFieldLooks) {
    Sequence sequence = *ScrollingText(U"Hi");
    sequence.SetFrame(3, {sequence.At(3).frame, 450});
    const std::string file = Path("hi.seq");
    ASSERT_EQ(SaveSequence(file, sequence), FileResult::Ok);
    struct Case {
        std::vector<std::string> options;
        int scale;
        bool grid;
        int loopCount; // as Qt's reader gives it: -1 for ever, 0 once
    };
    const Case cases[] = {
        {{}, kDefaultPictureScale, true, 0},
        {{"--scale", "3", "--no-grid", "--loop"}, 3, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale);
        std::vector<std::string> args{"export-gif", file, "-o", Path("hi.gif")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramResult exported = RunProgram(kCli, args);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.out + exported.err, "");

        const GifReadBack back = ReadGif(QByteArray::fromStdString(ReadFile(Path("hi.gif"))));
        ASSERT_EQ(back.pictures.size(), int(sequence.Count()));
        EXPECT_EQ(back.loopCount, c.loopCount);
        for (std::size_t i = 0; i < sequence.Count(); ++i) {
            EXPECT_EQ(back.delays[int(i)], sequence.At(i).durationMs) << "frame " << i + 1;
            EXPECT_TRUE(back.pictures[int(i)] ==
                        FieldPicture(sequence.At(i).frame, c.grid, c.scale))
                << "frame " << i + 1;
        }
    }

    for (const auto &[args, message] :
         std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"export-gif", file}, "export-gif needs -o OUT for the GIF; try 'orvane-cli --help'"},
             {{"export-gif", file, "-o", Path("x.gif"), "--scale", "21"},
              "--scale needs a whole number N of pixels a dot from 1 to 20; try 'orvane-cli "
              "--help'"},
             {{"export-gif", file, "-o", "/dev/full"}, "can't write /dev/full"},
             {{"export-gif", Path("none.seq"), "-o", Path("x.gif")},
              "can't open " + Path("none.seq") + ": No such file or directory"},
         }) {
        const ProgramResult failed = RunProgram(kCli, args, kPlainLocale);
        EXPECT_NE(failed.status, 0);
        EXPECT_EQ(failed.err, "orvane-cli: " + message + "\n");
        EXPECT_FALSE(fs::exists(Path("x.gif")));
    }
    // A sequence not read whole makes no GIF of the frames before the bad line.
    const std::string text = ReadFile(file);
    const std::string cut = Write(
        "cut.seq", text.substr(0, text.find('\n', text.find('\n') + 1) + 1) + "not a frame\n");
    const ProgramResult failed = RunProgram(kCli, {"export-gif", cut, "-o", Path("x.gif")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err.rfind("orvane-cli: " + cut + ": ", 0), 0u) << failed.err;
    EXPECT_FALSE(fs::exists(Path("x.gif")));
}

const std::string kMisc = "/usr/share/fonts/X11/misc/";

// The 7 lines show prints, as one string a row, the cells apart by blanks.
std::vector<std::string> ShownRows(const std::string &shown) {
    std::vector<std::string> rows;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line);
    return rows;
}

// orvane-cli text --font draws the font's own bitmaps, as the X11 font's BDF (pcf2bdf's, read by
// the test itself) has them, from the start cell with the alignment asked for.
TEST_F(ProgramsTest, TextWithAFontFileShowsTheFontsOwnBitmaps) {
    struct Case {
        std::string text;
        std::vector<std::string> options;
        // The code points drawn and the cell of the first.
        std::u32string codes;
        int first;
    };
    const Case cases[] = {
        {"Hello!", {}, U"Hello!", 0},
        {"gjpqy_|#", {}, U"gjpqy_|#", 0},
        {"\xC3\xA9t\xC3\xA9 \xC3\x85", {}, U"\u00E9t\u00E9 \u00C5", 0},
        {"{x}", {"--start", "2"}, U"{x}", 1},
        {"Hi", {"--start", "3", "--align", "right"}, U"Hi", 6},
        {"Hi", {"--start", "3", "--align", "centre"}, U"Hi", 4},
        {"abc", {"--align", "centre"}, U"abc", 2},
    };
    for (const char *file : {"5x7-ISO8859-1.pcf.gz", "4x6-ISO8859-1.pcf.gz"}) {
        const std::string font = kMisc + file;
        if (!fs::exists(font))
            GTEST_SKIP() << font << " is not here (Debian's xfonts-base has it)";
        const std::optional<std::string> text = Pcf2Bdf(font, m_folder.Path());
        if (!text)
            GTEST_SKIP() << "pcf2bdf (Debian's pcf2bdf) or gzip is not installed";
        const BdfFile bdf = ParseBdf(*text);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(file) + ": " + c.text);
            std::vector<std::string> args{"text", "--font", font, "-o", Path("font.pat")};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back(c.text);
            const ProgramResult drawn = RunProgram(kCli, args);
            ASSERT_EQ(drawn.status, 0) << drawn.err;
            EXPECT_EQ(drawn.err + drawn.out, "");
            const ProgramResult show = RunProgram(kCli, {"show", Path("font.pat")}, kPlainLocale);
            const std::vector<std::string> rows = ShownRows(show.out);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
            for (int cell = 0; cell < kCells; ++cell) {
                const int i = cell - c.first;
                const BdfGlyph *glyph = i >= 0 && i < static_cast<int>(c.codes.size())
                                            ? &bdf.glyphs.at(static_cast<long>(c.codes[i]))
                                            : nullptr;
                for (int row = 0; row < kRows; ++row)
                    for (int column = 0; column < kColumns; ++column) {
                        const bool lit = glyph && CellDotOf(bdf, *glyph, row, column);
                        EXPECT_EQ(rows[row][cell * (kColumns + 1) + column], lit ? '#' : '.')
                            << "cell " << cell << " row " << row << " column " << column;
                    }
            }
        }
    }
}

TEST_F(ProgramsTest, ScrollWithAFontFileTakesItsGlyphsAndTheirWidths) {
    const std::string font = kMisc + "4x6-ISO8859-1.pcf.gz";
    if (!fs::exists(font))
        GTEST_SKIP() << font << " is not here (Debian's xfonts-base has it)";
    const Font read = *ReadFontFile(font).font;
    const std::u32string text = U"Hi, \u00E9t\u00E9!";
    for (const bool proportional : {false, true}) {
        SCOPED_TRACE(proportional ? "proportional" : "a cell a character");
        std::vector<std::string> args{"scroll", "--font", font, "Hi, \xC3\xA9t\xC3\xA9!"};
        if (proportional)
            args.insert(args.begin() + 1, "--proportional");
        const ProgramResult scroll = RunProgram(kCli, args);
        EXPECT_EQ(scroll.status, 0) << scroll.err;
        EXPECT_EQ(scroll.err, "");
        EXPECT_EQ(scroll.out,
                  FormatSequence(*ScrollingText(text, {.proportional = proportional}, read)));
    }
    const ProgramResult pages = RunProgram(kCli, {"scroll", "--font", font, "--pages", "Hi"});
    EXPECT_EQ(pages.out, FormatSequence(*PagedText(U"Hi", 1000, read)) + "\n");
}

TEST_F(ProgramsTest, ExportFontWritesTheBuiltInFontOrAFontFileAsBdf) {
    const ProgramResult builtIn = RunProgram(kCli, {"export-font", "-o", Path("orvane.bdf")});
    ASSERT_EQ(builtIn.status, 0) << builtIn.err;
    EXPECT_EQ(builtIn.err + builtIn.out, "");
    EXPECT_EQ(ReadFile(Path("orvane.bdf")), FormatBdf(Font::BuiltIn()));
    EXPECT_EQ(RunProgram(kCli, {"export-font"}).out, FormatBdf(Font::BuiltIn()));

    const std::string font = kMisc + "5x7-ISO8859-1.pcf.gz";
    if (!fs::exists(font))
        GTEST_SKIP() << font << " is not here (Debian's xfonts-base has it)";
    const ProgramResult fromFile =
        RunProgram(kCli, {"export-font", "--font", font, "-o", Path("fixed.bdf")});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const FontFileRead exported = ReadFontFile(Path("fixed.bdf"));
    ASSERT_TRUE(exported.font) << exported.error;
    EXPECT_EQ(*exported.font, *ReadFontFile(font).font);
    if (const std::optional<std::string> bdftopcf = InstalledProgram("bdftopcf")) {
        const ProgramResult converted =
            RunProgram(*bdftopcf, {"-o", Path("fixed.pcf"), Path("fixed.bdf")});
        EXPECT_EQ(converted.status, 0);
        EXPECT_EQ(converted.err, "");
    }
}

// A font that gives no font stops every command that takes one before it writes anything.
TEST_F(ProgramsTest, AFontFileThatCannotBeUsedGivesOneLineAndNoOutput) {
    const std::string bdf = FormatBdf(Font::BuiltIn());
    std::vector<std::string> fonts{
        Write("truncated.bdf", bdf.substr(0, bdf.size() / 2)),
        Write("garbage.pcf", std::string(4000, '\x7F')),
        Write("empty.bdf", ""),
        Path("missing.bdf"),
    };
    if (fs::exists(kMisc + "5x8-ISO8859-1.pcf.gz"))
        fonts.push_back(kMisc + "5x8-ISO8859-1.pcf.gz");
    for (const std::string &font : fonts) {
        for (const std::vector<std::string> &command : {std::vector<std::string>{"text", "Hi"},
                                                        {"scroll", "--proportional", "Hi"},
                                                        {"export-font"}}) {
            SCOPED_TRACE(command.front() + " --font " + font);
            for (const bool toFile : {false, true}) {
                std::vector<std::string> args = command;
                args.insert(args.begin() + 1, {"--font", font});
                if (toFile)
                    args.insert(args.end(), {"-o", Path("out")});
                const ProgramResult failed = RunProgram(kCli, args);
                EXPECT_EQ(failed.status, 1);
                EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
                EXPECT_EQ(failed.err.rfind("orvane-cli: ", 0), 0u) << failed.err;
                EXPECT_NE(failed.err.find(font), std::string::npos) << failed.err;
                EXPECT_EQ(failed.out, "");
                EXPECT_FALSE(fs::exists(Path("out")));
            }
        }
    }
}
#endif

// Each option reaches its place in the layout; the text goes to standard output or -o OUT, and
// the text forms paste back to the file's frames and durations.
TEST_F(ProgramsTest, ExportCodeWritesTheFramesInTheChosenLayout) {
    const std::string file = Path("animation.seq");
    ASSERT_EQ(SaveSequence(file, Animation()), FileResult::Ok);
    const std::string out = Path("code.out");
    const struct {
        std::vector<std::string> options;
        CodeLayout layout;
        const char *name;
    } cases[] = {
        {{}, CodeLayout{}, kDefaultCArrayName},
        {{"--rows", "--from-bottom", "--from-right", "--lsb-first", "--word", "32", "--base", "bin",
          "--language", "python", "--name", "logo"},
         {CodeOrientation::Rows, true, true, true, 32, CodeBase::Binary, CodeLanguage::Python},
         "logo"},
        {{"--columns", "--word", "16", "--language", "arduino", "-o", out},
         {CodeOrientation::Columns, false, false, false, 16, CodeBase::Hexadecimal,
          CodeLanguage::Arduino},
         kDefaultCArrayName},
        {{"--base", "dec", "--language", "json", "--from-bottom", "--rows", "--word", "64"},
         {CodeOrientation::Rows, true, false, false, 64, CodeBase::Decimal, CodeLanguage::Json},
         kDefaultCArrayName},
        {{"--language", "binary", "--rows", "-o", out},
         {CodeOrientation::Rows, false, false, false, 8, CodeBase::Hexadecimal,
          CodeLanguage::Binary},
         kDefaultCArrayName},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"export-code"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(file);
        std::string command;
        for (const std::string &arg : args)
            command += " " + arg;
        SCOPED_TRACE(command);
        fs::remove(out);
        const ProgramResult exported = RunProgram(kCli, args);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
        const bool toFile = std::find(args.begin(), args.end(), "-o") != args.end();
        const std::string code = toFile ? ReadFile(out) : exported.out;
        EXPECT_EQ(toFile ? exported.out : "", "");
        EXPECT_EQ(code, FormatCode(Animation(), c.layout, c.name).value());
        if (c.layout.language != CodeLanguage::Binary) {
            const auto pasted = ParseCode(code, c.layout).sequence;
            ASSERT_TRUE(pasted.has_value());
            EXPECT_TRUE(pasted->SameFrames(Animation()));
        }
    }
}

// A bad option value is one line and status 2, and writes no file; so does binary for a terminal.
TEST_F(ProgramsTest, ExportCodeRefusesBadChoicesAndWritesNothing) {
    const std::string file = Write("one.pat", Repeat("0x80,", 40));
    const std::string out = Path("code.out");
    const std::string help = "; try 'orvane-cli --help'\n";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string error;
    } cases[] = {
        {{"--word", "12"}, 2, "--word needs BITS of 8, 16, 32 or 64" + help},
        {{"--word", "128"}, 2, "--word needs BITS of 8, 16, 32 or 64" + help},
        {{"--word"}, 2, "--word needs BITS of 8, 16, 32 or 64" + help},
        {{"--base", "oct"}, 2, "--base needs hex, dec or bin" + help},
        {{"--language", "rust"}, 2, "--language needs c, arduino, python, json or binary" + help},
        {{"--language", "C"}, 2, "--language needs c, arduino, python, json or binary" + help},
        {{"--rows", "--columns"}, 2, "--rows and --columns exclude each other" + help},
        {{"--name", "2x"},
         2,
         "--name needs a NAME of letters, digits and _, not starting with a digit, and no "
         "keyword of C" +
             help},
        {{"--name", "lambda", "--language", "python"},
         2,
         "--name needs a NAME of letters, digits and _, not starting with a digit, and no "
         "keyword of C or Python" +
             help},
        {{"--lsb"}, 2, "unknown option '--lsb' for export-code" + help},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args{"export-code", file, "-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.error);
        const ProgramResult failed = RunProgram(kCli, args);
        EXPECT_EQ(failed.status, c.status);
        EXPECT_EQ(failed.err, "orvane-cli: " + c.error);
        EXPECT_EQ(failed.out, "");
        EXPECT_FALSE(fs::exists(out));
    }
    const ProgramResult none = RunProgram(kCli, {"export-code", "--rows"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "orvane-cli: export-code needs exactly one FILE" + help);
    const ProgramResult missing = RunProgram(kCli, {"export-code", Path("none.pat"), "-o", out});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "orvane-cli: can't open " + Path("none.pat") + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(out));

    PseudoTerminal terminal;
    ChildProcess binary(kCli, {"export-code", "--language", "binary", file}, {},
                        ChildOutput::Terminal, terminal.Slave());
    EXPECT_EQ(binary.Finish(), 2);
    EXPECT_EQ(binary.Err(),
              "orvane-cli: export-code writes binary to no terminal; give -o OUT" + help);
    EXPECT_TRUE(terminal.ReadMaster(1, std::chrono::milliseconds(100)).empty());
    // Into a pipe the bytes go.
    const ProgramResult piped = RunProgram(kCli, {"export-code", "--language", "binary", file});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, std::string(40, '\x80'));
}

TEST_F(ProgramsTest, StreamPrintsEachFramesUploadInHexadecimal) {
    const std::string file = Path("animation.seq");
    ASSERT_EQ(SaveSequence(file, Animation()), FileResult::Ok);
    const ProgramResult streamed = RunProgram(kCli, {"stream", file});
    ASSERT_EQ(streamed.status, 0) << streamed.err;
    std::string expected;
    for (std::size_t i = 0; i < Animation().Count(); ++i) {
        std::string line;
        for (const std::uint8_t byte : ExpectedStream(Animation().At(i).frame)) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", unsigned(byte));
            line += hex;
        }
        expected += line.substr(1) + "\n";
    }
    EXPECT_EQ(streamed.out, expected);
    EXPECT_EQ(streamed.err, "");

    const ProgramResult none = RunProgram(kCli, {"stream"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "orvane-cli: stream needs exactly one FILE; try 'orvane-cli --help'\n");
    // A sequence not read whole prints none of the frames before the bad line.
    const std::string text = ReadFile(file);
    const std::string cut = Write(
        "cut.seq", text.substr(0, text.find('\n', text.find('\n') + 1) + 1) + "not a frame\n");
    const ProgramResult unread = RunProgram(kCli, {"stream", cut});
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.out, "");
}

// orvane-cli send into orvane-display --once --save, by device path and by list name.
TEST_F(ProgramsTest, SendIntoTheDisplayGivesBackTheSameFrame) {
    const std::string first = Write("first.pat", Repeat("0x12,0x10,0x02,0x16,0xFE,", 8));
    const std::string second = Write("second.pat", "0x80,0x40,0x20");
    const ProgramResult codes = RunProgram(kCli, {"codes", first, second});
    const ProgramResult show = RunProgram(kCli, {"show", first, second});
    ASSERT_EQ(codes.status, 0);

    for (const bool byListName : {false, true}) {
        SCOPED_TRACE(byListName ? "COM4 through ORVANE_COM4" : "--port PATH");
        const std::string saved = Path(byListName ? "by-name.pat" : "by-path.pat");
        const std::string link = Path("display");
        std::vector<std::string> env = kPlainLocale;
        ChildProcess display(
            kDisplay, {"--once", "--save", saved, "--id", "BENCH UNIT 7", "--link", link}, env);
        const std::string device = display.ReadLine();
        ASSERT_FALSE(device.empty()) << display.Err();
        EXPECT_EQ(fs::read_symlink(link), device);

        std::vector<std::string> args{"send"};
        if (byListName)
            env.push_back("ORVANE_COM4=" + device);
        else
            args.insert(args.end(), {"--port", device});
        args.insert(args.end(), {first, second});
        const ProgramResult send = RunProgram(kCli, args, env);
        EXPECT_EQ(send.status, 0) << send.err;
        EXPECT_EQ(send.out, "Device detected : BENCH UNIT 7\n");

        EXPECT_EQ(display.Finish(), 0) << display.Err();
        EXPECT_EQ(display.Err(), "");
        EXPECT_EQ(ReadFile(saved) + "\n", codes.out);
        EXPECT_NE(display.Out().find("\n" + show.out), std::string::npos) << display.Out();
        EXPECT_FALSE(fs::is_symlink(link)) << "the link outlives the display";
    }
}

TEST_F(ProgramsTest, TheDisplayReportsABrokenStreamAndTakesTheNextOne) {
    const std::string file = Write("one.pat", "0xFE,");
    ChildProcess display(kDisplay, {"--once", "--save", Path("saved.pat")}, kPlainLocale);
    const std::string device = display.ReadLine();
    ASSERT_FALSE(device.empty()) << display.Err();

    // Noise on the line before the probe and the upload.
    const int port = ::open(device.c_str(), O_WRONLY | O_NOCTTY);
    ASSERT_GE(port, 0);
    ASSERT_EQ(::write(port, "\x10\x02\x11\x00X", 5), 5);
    ::close(port);
    const ProgramResult send = RunProgram(kCli, {"send", "--port", device, file});
    EXPECT_EQ(send.status, 0) << send.err;

    EXPECT_EQ(display.Finish(), 0);
    EXPECT_EQ(display.Err(), "orvane-display: byte 0x58 'X' at offset 4 (stream byte 5): expected "
                             "DC3 (0x13)\n");
    DotMatrixFrame frame;
    ASSERT_EQ(LoadPattern(Path("saved.pat"), frame), FileResult::Ok);
    EXPECT_EQ(frame.EncodeColumn(0, 0), 0xFE);
    EXPECT_EQ(FormatPattern(frame).substr(5), Repeat("0x00,", 39));
}

// --device takes a serial port that exists; a pseudo-terminal's slave stands in for one, and the
// test plays the window at the master end.
TEST_F(ProgramsTest, TheDisplayListensOnAGivenDevice) {
    PseudoTerminal line;
    ChildProcess display(kDisplay, {"--device", line.Device(), "--once", "--save", Path("got.pat")},
                         kPlainLocale);
    ASSERT_EQ(display.ReadLine(), line.Device()) << display.Err();

    SerialPort window;
    window.handle = line.Master();
    // As OpenPort leaves a port: non-blocking, so that the time-outs end the probe's read.
    ASSERT_EQ(::fcntl(window.handle, F_SETFL, ::fcntl(window.handle, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_EQ(SetPortTimeouts(window.handle, kDisplayTimeouts), 0u);
    ProbeDisplay(window);
    EXPECT_EQ(window.detectionStatus, "Device detected : ORVANE VIRTUAL DISPLAY");
    DotMatrixFrame frame;
    DrawText(frame, U"device");
    UploadFrame(window, frame);

    EXPECT_EQ(display.Finish(), 0) << display.Err();
    DotMatrixFrame got;
    ASSERT_EQ(LoadPattern(Path("got.pat"), got), FileResult::Ok);
    EXPECT_EQ(got, frame);
}

// A stop signal while send holds the port ends it cleanly: the terminal is neither left
// exclusive nor raw, and the program still ends by that signal.
TEST_F(ProgramsTest, SendStoppedBySignalGivesThePortBack) {
    const std::string file = Write("one.pat", "0xFE,");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        PseudoTerminal pty;
        const termios found = CookedLine(pty);
        ChildProcess send(kCli, {"send", "--port", pty.Device(), file});
        // The probe is out and the program waits for an answer that never comes.
        ASSERT_EQ(pty.ReadMaster(2, std::chrono::seconds(10)).size(), 2u) << send.Err();
        ASSERT_TRUE(Exclusive(pty));
        send.Signal(signal);
        send.Finish(std::chrono::seconds(5));
        EXPECT_EQ(send.EndSignal(), signal);
        EXPECT_FALSE(Exclusive(pty));
        ExpectLineAsFound(pty, found);
    }
}

// send with its output closed, or a pipe nobody reads: nothing but the protocol reaches the line,
// and the port is given back.
TEST_F(ProgramsTest, SendWithoutAUsableOutputStillGivesThePortBack) {
    const std::string file = Write("one.pat", "0xFE,");
    struct Case {
        const char *name;
        ChildOutput output;
        int status;
        int endSignal;
    };
    for (const Case c : {Case{"standard output closed", ChildOutput::Closed, 1, 0},
                         Case{"standard output a broken pipe", ChildOutput::Broken, -1, SIGPIPE}}) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        const termios found = CookedLine(pty);
        ChildProcess send(kCli, {"send", "--port", pty.Device(), file}, {}, c.output);
        const std::vector<std::uint8_t> line = PlayDisplay(pty, "UNIT");
        EXPECT_EQ(send.Finish(), c.status) << send.Err();
        EXPECT_EQ(send.EndSignal(), c.endSignal);
        // The two SYN, then the 88 bytes of the stream and nothing more.
        ASSERT_EQ(line.size(), 90u);
        EXPECT_EQ(line[2], 0x10);
        EXPECT_FALSE(Exclusive(pty));
        ExpectLineAsFound(pty, found);
        EXPECT_EQ(send.Err(),
                  c.endSignal == 0
                      ? "orvane-cli: can't write to standard output: Bad file descriptor\n"
                      : "");
    }
}

// Output that reaches nobody is a failure, as for cat: a closed standard output is an error with
// one line, a reader that went away (`| head`) ends the program by SIGPIPE without a word. A
// command that prints nothing does not care.
TEST_F(ProgramsTest, OutputThatIsLostIsAFailureAndAReaderGoneEndsQuietly) {
    const std::string file = Write("one.pat", "0xFE,");
    const std::string lost = "orvane-cli: can't write to standard output: Bad file descriptor\n";
    struct Case {
        std::vector<std::string> args;
        ChildOutput output;
        int status;
        int endSignal;
        std::string err;
    };
    const Case cases[] = {
        {{"show", file}, ChildOutput::Closed, 1, 0, lost},
        {{"codes", file}, ChildOutput::Closed, 1, 0, lost},
        {{"scroll", "Hi"}, ChildOutput::Closed, 1, 0, lost},
        {{"text", "Hi", "-o", Path("hi.pat")}, ChildOutput::Closed, 0, 0, ""},
        {{"show", file}, ChildOutput::Broken, -1, SIGPIPE, ""},
        {{"scroll", std::string(kMaxScrollLength, 'x')}, ChildOutput::Broken, -1, SIGPIPE, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.front() + (c.output == ChildOutput::Closed ? ", closed" : ", broken"));
        ChildProcess cli(kCli, c.args, {}, c.output);
        EXPECT_EQ(cli.Finish(), c.status);
        EXPECT_EQ(cli.EndSignal(), c.endSignal);
        EXPECT_EQ(cli.Err(), c.err);
    }
    EXPECT_TRUE(fs::exists(Path("hi.pat")));
}

// "-" reads standard input, a pipe read to its end, wherever a FILE goes; a standard input that
// is closed is an open failure.
TEST_F(ProgramsTest, ADashReadsStandardInput) {
    const std::string file = Write("anim.txt", FormatSequence(Animation()));
    const std::string half = Write("half.pat", "0x80,0x40,");
    const ProgramResult codes = RunProgram(kCli, {"codes", half, file});
    ASSERT_EQ(codes.status, 0) << codes.err;
    const auto shell = [&](const std::string &command) {
        return RunProgram("/bin/sh", {"-c", command});
    };
    const ProgramResult piped = shell("cat '" + file + "' | '" + kCli + "' codes '" + half + "' -");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, codes.out);
    const ProgramResult shown = shell("'" + kCli + "' show - < '" + file + "'");
    EXPECT_EQ(shown.out, RunProgram(kCli, {"show", file}).out);
#ifdef ORVANE_MEDIA
    const ProgramResult gif =
        shell("'" + kCli + "' export-gif - -o '" + Path("anim.gif") + "' < '" + file + "'");
    EXPECT_EQ(gif.status, 0) << gif.err;
    EXPECT_EQ(ReadGif(QByteArray::fromStdString(ReadFile(Path("anim.gif")))).pictures.size(),
              int(Animation().Count()));
    const std::string logo = FIXTURE_DIR "/bar_3_frames.gif";
    const ProgramResult imported = shell("cat '" + logo + "' | '" + kCli + "' import -");
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, RunProgram(kCli, {"import", logo}).out);
#endif
    const ProgramResult closed = shell("'" + kCli + "' codes - <&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "orvane-cli: can't open standard input: Bad file descriptor\n");
}

// A display that is silent, or that goes away during the upload, is a failure with one line.
TEST_F(ProgramsTest, SendFailsWhenNoDisplayAnswersOrBytesAreLost) {
    const std::string file = Write("one.pat", "0xFE,");
    {
        SCOPED_TRACE("no answer");
        PseudoTerminal pty;
        ChildProcess send(kCli, {"send", "--port", pty.Device(), file});
        const std::vector<std::uint8_t> line = PlayDisplay(pty, "");
        EXPECT_EQ(send.Finish(), 1);
        EXPECT_EQ(send.Err(),
                  "orvane-cli: no display answered on " + pty.Device() + "; nothing sent\n");
        EXPECT_EQ(line, (std::vector<std::uint8_t>{0x16, 0x16}));
        EXPECT_FALSE(Exclusive(pty));
    }
    {
        SCOPED_TRACE("no answer, --force");
        PseudoTerminal pty;
        ChildProcess send(kCli, {"send", "--force", "--port", pty.Device(), file});
        const std::vector<std::uint8_t> line = PlayDisplay(pty, "");
        EXPECT_EQ(send.Finish(), 0);
        EXPECT_EQ(send.Err(),
                  "orvane-cli: no display answered on " + pty.Device() + "; sending anyway\n");
        EXPECT_EQ(send.Out(), "");
        EXPECT_EQ(line.size(), 90u);
    }
    {
        // The probe finds the device gone, so even --force has nothing to send to.
        SCOPED_TRACE("--force, and the display is gone");
        PseudoTerminal pty;
        ChildProcess send(kCli, {"send", "--force", "--port", pty.Device(), file});
        pty.ReadMaster(2, std::chrono::seconds(10));
        pty.CloseMaster();
        EXPECT_EQ(send.Finish(), 1);
        const std::string err = send.Err();
        EXPECT_NE(err.find("Reason: Input/output error; The device went away"), std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    {
        // play goes on until a frame does not get through, then names it.
        SCOPED_TRACE("play, and the display goes away");
        const std::string frames = Write("frames.txt", FormatSequence(Animation()));
        PseudoTerminal pty;
        ChildProcess play(kCli, {"play", "--loop", "--port", pty.Device(), frames});
        EXPECT_EQ(PlayDisplay(pty, "UNIT", 40).size(), 42u);
        EXPECT_EQ(play.Finish(), 1);
        const std::string err = play.Err();
        EXPECT_EQ(err.rfind("orvane-cli: frame ", 0), 0u) << err;
        EXPECT_NE(err.find(" of the 88 bytes reached " + pty.Device() + ": Input/output error\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// A file-size limit makes the write fail; it must not kill the program (SIGXFSZ) nor touch the
// old file.
TEST_F(ProgramsTest, AFileSizeLimitIsAWriteFailure) {
    const std::string file = Write("old.pat", "old content");
    const ProgramResult text = RunProgram(
        "/bin/sh", {"-c", "ulimit -f 0 && exec \"$0\" \"$@\"", kCli, "text", "A", "-o", file});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "orvane-cli: can't write " + file + "\n");
    EXPECT_EQ(ReadFile(file), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()), 1);
}

// On a serial port of its own (--device), the display gives the port back however it ends.
TEST_F(ProgramsTest, TheDisplayGivesItsPortBackOnEveryWayOut) {
    const std::string taken = Write("taken", "a file, not a link");
    struct Case {
        const char *name;
        int signal;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, {}, 0},
        {"SIGINT", SIGINT, {}, 0},
        {"SIGHUP", SIGHUP, {}, 0},
        {"a link it may not make", 0, {"--link", taken}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        const termios found = CookedLine(pty);
        std::vector<std::string> args{"--device", pty.Device()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess display(kDisplay, args, kPlainLocale);
        if (c.signal != 0) {
            ASSERT_EQ(display.ReadLine(), pty.Device()) << display.Err();
            ASSERT_TRUE(Exclusive(pty));
            display.Signal(c.signal);
        }
        EXPECT_EQ(display.Finish(std::chrono::seconds(5)), c.status) << display.Err();
        EXPECT_FALSE(Exclusive(pty));
        ExpectLineAsFound(pty, found);
    }
}

// The display holds the other end, so it repairs what a peer killed with SIGKILL left: the
// terminal's exclusive flag, without which the next open fails as busy.
TEST_F(ProgramsTest, TheDisplayClearsTheClaimOfAPeerThatWasKilled) {
    ChildProcess display(kDisplay, {}, kPlainLocale);
    const std::string device = display.ReadLine();
    ASSERT_FALSE(device.empty()) << display.Err();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t peer = ::fork();
    if (peer == 0) {
        PortHandle port = kNeverOpened;
        const char opened = OpenPort(port, device, 115200, false) == 0 ? 'y' : 'n';
        [[maybe_unused]] const ssize_t told = ::write(ready[1], &opened, 1);
        for (;;)
            ::pause();
    }
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    ::kill(peer, SIGKILL);
    ::waitpid(peer, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    PortHandle port = kNeverOpened;
    std::uint32_t error = 0;
    for (int tries = 0; tries < 50; ++tries) {
        error = OpenPort(port, device, 115200, false);
        if (error == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(error, 0u) << "the port stays busy after its holder was killed";
    ClosePort(port);
    display.Signal(SIGTERM);
    EXPECT_EQ(display.Finish(), 0);
}

// Nobody reads the display's output, and a flood of probes goes unanswered: the display keeps
// reading the line, says once that it drops output, and still stops at once on a signal.
TEST_F(ProgramsTest, TheDisplayKeepsReadingAndStopsWhenItsOutputIsStalled) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess display(kDisplay, {}, kPlainLocale);
        const std::string device = display.ReadLine();
        ASSERT_FALSE(device.empty()) << display.Err();
        PortHandle port = kNeverOpened;
        ASSERT_EQ(OpenPort(port, device, 115200, false), 0u);
        // Enough probes that their lines fill the output pipe many times over.
        ASSERT_EQ(SetPortTimeouts(port, {0, 0, 0, 0, 20000}), 0u);
        const std::string flood(200000, '\x16');
        EXPECT_EQ(WriteExact(port, flood.data(), static_cast<std::uint32_t>(flood.size())), 0u)
            << "the display stopped reading the line";
        display.Signal(signal);
        const auto took = Elapsed([&] { EXPECT_EQ(display.Finish(std::chrono::seconds(5)), 0); });
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_EQ(display.EndSignal(), 0);
        EXPECT_EQ(display.Err(), "orvane-display: standard output is not being read; dropping "
                                 "what does not fit\n");
        ClosePort(port);
    }
}

std::size_t Occurrences(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The display fails when what it was asked for is lost: its device line, with standard output
// closed (it would listen where nobody knows), and a frame that --save could not write (it
// listens on and ends with status 1).
TEST_F(ProgramsTest, TheDisplayFailsWhenItsOutputOrASaveIsLost) {
    {
        ChildProcess display(kDisplay, {}, kPlainLocale, ChildOutput::Closed);
        EXPECT_EQ(display.Finish(std::chrono::seconds(5)), 1);
        EXPECT_EQ(display.Err(),
                  "orvane-display: can't write to standard output: Bad file descriptor\n");
    }
    const std::string file = Write("one.pat", "0xFE,");
    const std::string unsaved = Path("no/such/folder/frame.pat");
    ChildProcess display(kDisplay, {"--save", unsaved}, kPlainLocale);
    const std::string device = display.ReadLine();
    ASSERT_FALSE(device.empty()) << display.Err();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(RunProgram(kCli, {"send", "--port", device, file}).status, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (display.Out().find("Frame 2:") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        display.ReadLine(std::chrono::milliseconds(100));
    display.Signal(SIGTERM);
    EXPECT_EQ(display.Finish(), 1);
    EXPECT_EQ(
        display.Err(),
        Repeat("orvane-display: can't write " + unsaved + ": No such file or directory\n", 2));
}

// show and codes go through every frame; a line that is not a frame ends them with the frames
// before it printed, a one-line report and status 1.
TEST_F(ProgramsTest, ShowAndCodesPrintEveryFrameOfASequence) {
    const Sequence animation = Animation();
    std::string frameShows[2];
    for (int i = 0; i < 2; ++i) {
        const std::string file = Path("frame" + std::to_string(i) + ".pat");
        ASSERT_EQ(SavePattern(file, animation.At(i).frame), FileResult::Ok);
        frameShows[i] = RunProgram(kCli, {"show", file}).out;
        ASSERT_EQ(frameShows[i].size(), 7u * 48) << frameShows[i];
    }
    const std::string shown =
        "Frame 1, 60 ms:\n" + frameShows[0] + "\nFrame 2, 400 ms:\n" + frameShows[1];
    const std::string text = FormatSequence(Sequence({animation.At(0), animation.At(1)}));
    const std::string whole = Write("whole.txt", text);
    const std::string broken = Write("broken.txt", text + "0x00,0x12\n" + text);
    const std::string unread = "orvane-cli: " + broken +
                               ": Line 3 was not read: it ends before its 40th entry. The frames "
                               "before it were loaded.\n";
    struct Case {
        const char *command;
        std::string file;
        int status;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {"show", whole, 0, shown, ""},
        {"codes", whole, 0, text, ""},
        {"show", broken, 1, shown, unread},
        {"codes", broken, 1, text, unread},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.file);
        const ProgramResult result = RunProgram(kCli, {c.command, c.file});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    // A player never sends part of a file.
    PseudoTerminal pty;
    const ProgramResult play = RunProgram(kCli, {"play", "--port", pty.Device(), broken});
    EXPECT_EQ(play.status, 1);
    EXPECT_EQ(play.err, unread);
    EXPECT_EQ(pty.PendingAtMaster(), 0);
}

// A file whose second line is no frame is a pattern file: its first line, no message, exit 0.
TEST_F(ProgramsTest, ShowAndCodesReadOnlyTheFirstLineOfAPatternFile) {
    const std::string lit = FormatPattern(Animation().At(0).frame);
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"an entry a line", Repeat("0x80,\n", 40)},
        {"0x, LF and more", "0x\n0x80,0x80,\nmore\n"},
        {"40 entries, CR LF and more", lit + "\r\n0x12,\r\nnotes\r\n"},
        {"40 entries and an empty line", lit + "\n\n" + lit + "\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DotMatrixFrame expected;
        DecodePatternLine(c.bytes, expected);
        const std::string file = Write("file.pat", c.bytes);
        const std::string same = Write("same.pat", FormatPattern(expected));
        const ProgramResult codes = RunProgram(kCli, {"codes", file});
        EXPECT_EQ(codes.status, 0);
        EXPECT_EQ(codes.out, FormatPattern(expected) + "\n");
        const ProgramResult show = RunProgram(kCli, {"show", file});
        EXPECT_EQ(show.status, 0);
        EXPECT_EQ(show.out, RunProgram(kCli, {"show", same}).out);
        EXPECT_EQ(codes.err + show.err, "");
    }
}

// Frames after a first line too long for the one-frame reader are read, and Loop comes through.
TEST_F(ProgramsTest, CodesKeepsTheFramesAfterALongFirstLineAndTheLoopLine) {
    Sequence animation = Animation();
    animation.SetLoop(true);
    const std::string text = FormatSequence(animation);
    const std::string first = FormatPattern(animation.At(0).frame);
    const std::string file =
        Write("long.txt", first + " 60ms" + std::string(1000, ' ') + text.substr(first.size() + 5));
    const ProgramResult codes = RunProgram(kCli, {"codes", file});
    EXPECT_EQ(codes.status, 0) << codes.err;
    Sequence expected = animation;
    expected.SetFrame(0, {animation.At(0).frame, kDefaultDurationMs});
    EXPECT_EQ(codes.out, FormatSequence(expected));
    EXPECT_EQ(codes.err, "");
}

// orvane-cli play into orvane-display --save-all: the same frames come back in order, and the
// durations the display measured between arrivals are those of the file. Each arrival lags its
// start on the schedule by a wake-up and 88 writes, a few milliseconds, and the lags do not add
// up since every start is counted from the first; the tolerance leaves room for a machine busy
// with builds and for the sanitizer builds.
TEST_F(ProgramsTest, PlayIntoTheDisplayGivesBackTheSameSequence) {
    constexpr int kToleranceMs = 40;
    const Sequence animation = Animation();
    const std::string file = Path("animation.txt");
    ASSERT_EQ(SaveSequence(file, animation), FileResult::Ok);
    const std::string saved = Path("saved.txt");
    ChildProcess display(kDisplay, {"--save-all", saved}, kPlainLocale);
    const std::string device = display.ReadLine();
    ASSERT_FALSE(device.empty()) << display.Err();

    const auto took = Elapsed([&] {
        const ProgramResult play =
            RunProgram(kCli, {"play", "--count", "2", "--port", device, file});
        EXPECT_EQ(play.status, 0) << play.err;
        EXPECT_EQ(play.out, "Device detected : ORVANE VIRTUAL DISPLAY\n");
    });
    // Two passes of 810 ms each, the last frame's duration waited out.
    EXPECT_GE(took, std::chrono::milliseconds(2 * 810));
    display.Signal(SIGTERM);
    EXPECT_EQ(display.Finish(), 0) << display.Err();
    EXPECT_EQ(display.Err(), "");

    Sequence got;
    const SequenceLoad load = LoadSequence(saved, got);
    ASSERT_EQ(load.result, FileResult::Ok);
    ASSERT_EQ(load.unreadLine, 0u) << load.reason;
    ASSERT_EQ(got.Count(), 2 * animation.Count());
    for (std::size_t i = 0; i < got.Count(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const TimedFrame &sent = animation.At(i % animation.Count());
        EXPECT_EQ(got.At(i).frame, sent.frame);
        if (i + 1 == got.Count())
            EXPECT_EQ(got.At(i).durationMs, kDefaultDurationMs);
        else
            EXPECT_LE(std::abs(got.At(i).durationMs - sent.durationMs), kToleranceMs)
                << got.At(i).durationMs << " ms measured, " << sent.durationMs << " ms sent";
    }
}

// A stop signal cuts the wait for the next frame short and gives the port back; the program
// ends by that signal, as send does.
TEST_F(ProgramsTest, PlayStoppedBySignalGivesThePortBack) {
    Sequence slow = Animation();
    slow.SetCurrentDuration(kMaxDurationMs);
    const std::string file = Path("slow.txt");
    ASSERT_EQ(SaveSequence(file, slow), FileResult::Ok);
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        PseudoTerminal pty;
        const termios found = CookedLine(pty);
        ChildProcess play(kCli, {"play", "--loop", "--port", pty.Device(), file});
        // The probe, its answer and the first frame; the next is a minute away.
        ASSERT_EQ(PlayDisplay(pty, "UNIT").size(), 90u) << play.Err();
        ASSERT_TRUE(Exclusive(pty));
        play.Signal(signal);
        const auto took = Elapsed([&] { play.Finish(std::chrono::seconds(5)); });
        EXPECT_LT(took, std::chrono::seconds(5));
        EXPECT_EQ(play.EndSignal(), signal);
        EXPECT_FALSE(Exclusive(pty));
        ExpectLineAsFound(pty, found);
        EXPECT_EQ(pty.PendingAtMaster(), 0) << "a frame went out after the stop";
    }
}

// On a terminal the display draws each frame over the one before: the lines do not grow with
// the frames, and the last frame stands under its number and the measured rate.
TEST_F(ProgramsTest, TheDisplayRedrawsInPlaceOnATerminal) {
    PseudoTerminal line;
    PseudoTerminal terminal;
    ChildProcess display(kDisplay, {"--device", line.Device()}, kPlainLocale, ChildOutput::Terminal,
                         terminal.Slave());
    const std::vector<std::uint8_t> first =
        terminal.ReadMaster(line.Device().size() + 2, std::chrono::seconds(10));
    ASSERT_EQ(std::string(first.begin(), first.end()), line.Device() + "\r\n") << display.Err();

    SerialPort window;
    window.handle = line.Master();
    ASSERT_EQ(::fcntl(window.handle, F_SETFL, ::fcntl(window.handle, F_GETFL) | O_NONBLOCK), 0);
    ASSERT_EQ(SetPortTimeouts(window.handle, kDisplayTimeouts), 0u);
    const Sequence animation = Animation();
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < animation.Count(); ++i) {
            UploadFrame(window, animation.At(i).frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    const std::vector<std::uint8_t> bytes =
        terminal.ReadMaster(100000, std::chrono::milliseconds(500));
    std::string drawn(bytes.begin(), bytes.end());
    display.Signal(SIGTERM);
    EXPECT_EQ(display.Finish(), 0) << display.Err();

    // Each frame after the first goes back up its 8 lines before it draws them again, so the
    // cursor ends 8 lines below where the first frame began.
    const std::size_t ups = Occurrences(drawn, "\x1b[8A");
    EXPECT_EQ(ups, 7u) << drawn;
    EXPECT_EQ(Occurrences(drawn, "\n") - 8 * ups, 8u) << drawn;
    drawn.erase(std::remove(drawn.begin(), drawn.end(), '\r'), drawn.end());
    const std::size_t last = drawn.rfind("Frame 8  ");
    ASSERT_NE(last, std::string::npos) << drawn;
    const std::string lastFile = Path("last.pat");
    ASSERT_EQ(SavePattern(lastFile, animation.At(3).frame), FileResult::Ok);
    const std::string header = drawn.substr(last, drawn.find('\n', last) - last);
    EXPECT_NE(header.find(" fps\x1b[K"), std::string::npos) << header;
    // Line wrapping is off while a frame is drawn, and on again after each.
    EXPECT_EQ(Occurrences(drawn, "\x1b[?7l"), 8u);
    EXPECT_EQ(drawn.substr(last + header.size() + 1),
              RunProgram(kCli, {"show", lastFile}).out + "\x1b[?7h");
}

struct CommandLineCase {
    const std::string *program;
    std::vector<std::string> args;
    int status;
    // The first line of standard error; the other lines may add details.
    std::string error;
};

TEST_F(ProgramsTest, CommandLineErrorsGiveOneLineAndAnExitStatus) {
    const std::string file = Write("ok.pat", Repeat("0x00,", 40));
    const std::string folder = m_folder.Path();
    const std::string missing = Path("missing.pat");
    const std::string taken = Write("taken", "a file, not a link");
    const std::string cli = "orvane-cli: ";
    const std::string display = "orvane-display: ";
    const std::string help = "; try 'orvane-cli --help'";
    const std::string displayHelp = "; try 'orvane-display --help'";
    const CommandLineCase cases[] = {
        {&kCli, {}, 2, cli + "missing COMMAND" + help},
        {&kCli, {"draw", file}, 2, cli + "unknown command 'draw'" + help},
        {&kCli, {"show"}, 2, cli + "show needs at least one FILE" + help},
        {&kCli,
         {
             "codes",
             "--",
         },
         2,
         cli + "codes needs at least one FILE" + help},
        {&kCli, {"show", "-x", file}, 2, cli + "unknown option '-x' for show" + help},
        {&kCli,
         {"show", file, missing},
         1,
         cli + "can't open " + missing + ": No such file or directory"},
        {&kCli, {"codes", folder}, 1, cli + "can't open " + folder + ": it is a folder"},
        {&kCli, {"text"}, 2, cli + "text needs exactly one STRING" + help},
        {&kCli,
         {"text", "two", "words"},
         2,
         cli + "text needs exactly one STRING (quote text with blanks)" + help},
        {&kCli,
         {"text", "NINE CHAR"},
         2,
         cli + "STRING has 9 characters; the display shows at most 8" + help},
        // Counted as the user sees them: five accented letters, an e with a combining accent and
        // ABC, the invisible mark between B and C not counted.
        {&kCli,
         {"text", "\xC3\x80\xC3\x89\xC3\x8E\xC3\x95\xC3\x9C"
                  "e\xCC\x81"
                  "AB\xE2\x80\x8F"
                  "C"},
         2,
         cli + "STRING has 9 characters; the display shows at most 8" + help},
        {&kCli, {"text", "A", "-o"}, 2, cli + "-o needs a FILE" + help},
        {&kCli,
         {"text", "A", "-o", Path("no/such/folder.pat")},
         1,
         cli + "can't open " + Path("no/such/folder.pat") + " for writing"},
        {&kCli, {"scroll"}, 2, cli + "scroll needs exactly one TEXT" + help},
        {&kCli, {"scroll", "--left", "Hi"}, 2, cli + "unknown option '--left' for scroll" + help},
        {&kCli,
         {"scroll", "--speed", "0", "Hi"},
         2,
         cli + "--speed needs a speed CPS from 0.0167 (a column a minute) to 100 columns a second" +
             help},
        // Faster than a frame of 10 ms, which a sequence would make of it without a word.
        {&kCli,
         {"scroll", "--speed", "150", "Hi"},
         2,
         cli + "--speed needs a speed CPS from 0.0167 (a column a minute) to 100 columns a second" +
             help},
        {&kCli,
         {"scroll", "--hold", "500", "Hi"},
         2,
         cli + "--hold holds a page; it needs --pages" + help},
        {&kCli,
         {"scroll", std::string(kMaxScrollLength + 1, 'x')},
         2,
         cli + "TEXT has " + std::to_string(kMaxScrollLength + 1) + " characters; at most " +
             std::to_string(kMaxScrollLength) + " fit in a sequence" + help},
        {&kCli,
         {"text", "--start", "7", "abc"},
         2,
         cli + "STRING has 3 characters; from cell 7 the display shows at most 2" + help},
        {&kCli, {"text", "--start", "0", "A"}, 2, cli + "--start needs a CELL from 1 to 8" + help},
        {&kCli, {"text", "--start", "9", "A"}, 2, cli + "--start needs a CELL from 1 to 8" + help},
        {&kCli,
         {"text", "--align", "middle", "A"},
         2,
         cli + "--align needs left, centre or right" + help},
        {&kCli, {"text", "A", "--font"}, 2, cli + "--font needs a FONT file" + help},
        {&kCli,
         {"scroll", "--proportional", "--pages", "Hi"},
         2,
         cli + "--proportional sets the columns of a scroll; pages show a character a cell" + help},
        {&kCli,
         {"export-font", "font.bdf"},
         2,
         cli + "export-font takes no operand; name the font with --font FONT" + help},
        {&kCli,
         {"export-font", "--start", "1"},
         2,
         cli + "unknown option '--start' for export-font" + help},
        {&kCli, {"send", file, "--port"}, 2, cli + "--port needs a NAME" + help},
        {&kCli, {"send", "--port", "COM9"}, 2, cli + "send needs at least one FILE" + help},
        {&kCli, {"send", "--port", "COM21", file}, 1, cli + "ERROR , enable to open port COM21 "},
        {&kCli,
         {"send", "--port", missing, file},
         1,
         cli + "ERROR , enable to open port " + missing + " "},
        {&kCli,
         {"send", "--port", file, file},
         1,
         cli + "ERROR , enable to open port " + file + " "},
        {&kCli,
         {"play", "--loop", "--count", "2", file},
         2,
         cli + "--loop plays until stopped; it takes no --count" + help},
        {&kCli,
         {"play", "--count", "0", file},
         2,
         cli + "--count needs a whole number N of at least 1" + help},
        {&kCli,
         {"play", file, "--count"},
         2,
         cli + "--count needs a whole number N of at least 1" + help},
        {&kCli, {"play", file, file}, 2, cli + "play takes one FILE" + help},
        {&kCli, {"play"}, 2, cli + "play needs at least one FILE" + help},
        {&kCli,
         {"play", "--port", missing, file},
         1,
         cli + "ERROR , enable to open port " + missing + " "},
        {&kDisplay, {"--bogus"}, 2, display + "unknown option '--bogus'" + displayHelp},
        {&kDisplay, {"--save"}, 2, display + "--save needs a value" + displayHelp},
        {&kDisplay,
         {"--id", std::string(101, 'x')},
         2,
         display + "--id is 101 bytes long; the probe reads at most 100" + displayHelp},
        {&kDisplay,
         {"--device", missing},
         1,
         display + "can't open " + missing + ": No such file or directory"},
        {&kDisplay,
         {"--device", file},
         1,
         display + "can't open " + file + ": Inappropriate ioctl for device"},
        {&kDisplay,
         {"--link", taken},
         1,
         display + "can't make the link " + taken + ": File exists"},
        // Whatever a path or name holds, the message stays one line.
        {&kCli,
         {"show", Path("two\nlines\x1b[2J.pat")},
         1,
         cli + "can't open " + Path("two\\nlines\\x1B[2J.pat") + ": No such file or directory"},
        {&kCli,
         {"send", "--port", "CO\r\nM4", file},
         1,
         cli + "ERROR , enable to open port CO\\r\\nM4 "},
        {&kCli, {"dr\naw"}, 2, cli + "unknown command 'dr\\naw'" + help},
        {&kDisplay,
         {"--device", Path("d\x07"
                           "ev\xC3\xA9")},
         1,
         display + "can't open " + Path("d\\x07ev\xC3\xA9") + ": No such file or directory"},
    };
    for (const CommandLineCase &c : cases) {
        std::string command = *c.program == kCli ? "orvane-cli" : "orvane-display";
        for (const std::string &arg : c.args)
            command += " " + arg;
        SCOPED_TRACE(command);
        const ProgramResult result = RunProgram(*c.program, c.args);
        EXPECT_EQ(result.status, c.status);
        // One line; an open failure's line goes on with the reason after the window's message.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        const bool portFailure = c.error.find("enable to open port") != std::string::npos;
        EXPECT_EQ(portFailure ? result.err.substr(0, c.error.size()) : FirstLine(result.err),
                  c.error);
        EXPECT_EQ(result.out, "");
    }
    // The file the failed link was to replace is untouched.
    EXPECT_EQ(ReadFile(taken), "a file, not a link");
}

TEST_F(ProgramsTest, HelpAndVersion) {
    for (const std::string *program : {&kCli, &kDisplay}) {
        const std::string name = fs::path(*program).filename();
        const ProgramResult version = RunProgram(*program, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, name + " " + ORVANE_VERSION + "\n");
        const ProgramResult help = RunProgram(*program, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_EQ(version.err + help.err, "");
    }
}

} // namespace
