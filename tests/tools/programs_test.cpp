// orvane-cli and orvane-display, run as built.
#include "tests/tools/child_process.h"

#include "core/font.h"
#include "core/frame.h"
#include "core/pattern_file.h"
#include "link/display_protocol.h"
#include "link/serial_port.h"
#include "tests/link/pseudo_terminal.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kCli = ORVANE_CLI_PATH;
const std::string kDisplay = ORVANE_DISPLAY_PATH;
// The display draws with '#' and '.' as the CLI does when the locale is not UTF-8.
const std::vector<std::string> kPlainLocale{"LC_ALL=C"};

class ProgramsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() /
                   ("orvane-programs-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Write(const std::string &name, const std::string &text) const {
        const std::string path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Path(const std::string &name) const { return m_folder / name; }

    fs::path m_folder;
};

std::string Read(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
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
    EXPECT_EQ(Read(file).size(), 200u);

    const ProgramResult show = RunProgram(kCli, {"show", file});
    ASSERT_EQ(show.status, 0) << show.err;
    std::istringstream lines(show.out);
    std::string line;
    for (int row = 0; row < kRows; ++row) {
        ASSERT_TRUE(std::getline(lines, line));
        std::string expected;
        for (const char c : std::string("Hi 7    "))
            expected += (expected.empty() ? "" : " ") + std::string(GlyphOf(c)[row]);
        EXPECT_EQ(line, expected) << "row " << row;
    }

    // Without -o the same text goes to standard output.
    const ProgramResult out = RunProgram(kCli, {"text", "Hi 7"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out, Read(file) + "\n");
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
        EXPECT_EQ(Read(saved) + "\n", codes.out);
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
    ASSERT_EQ(LoadPattern(Path("saved.pat"), frame), PatternFileResult::Ok);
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
    DrawText(frame, "device");
    UploadFrame(window, frame);

    EXPECT_EQ(display.Finish(), 0) << display.Err();
    DotMatrixFrame got;
    ASSERT_EQ(LoadPattern(Path("got.pat"), got), PatternFileResult::Ok);
    EXPECT_EQ(got, frame);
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
    const std::string folder = m_folder;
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
        {&kCli,
         {"text", "caf\xC3\xA9"},
         2,
         cli + "character 4 (byte 0xC3) is not printable ASCII, which is all the font draws" +
             help},
        {&kCli, {"text", "A", "-o"}, 2, cli + "-o needs a FILE" + help},
        {&kCli,
         {"text", "A", "-o", Path("no/such/folder.pat")},
         1,
         cli + "can't open " + Path("no/such/folder.pat") + " for writing"},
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
    EXPECT_EQ(Read(taken), "a file, not a link");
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
