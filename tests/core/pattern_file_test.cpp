#include "core/pattern_file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/folder_names.h"
#include "tests/support/picture.h"
#include "tests/support/random_frames.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <sstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// True for the form SAVE writes: 40 entries "0xHH," in upper-case digits, each code with bit 0
// clear.
bool IsSavedForm(const std::string &text) {
    constexpr std::string_view kDigits = "0123456789ABCDEF", kEvenDigits = "02468ACE";
    if (text.size() != 5 * std::size_t(kColumnCodes))
        return false;
    for (std::size_t i = 0; i < text.size(); i += 5)
        if (text.compare(i, 2, "0x") != 0 || kDigits.find(text[i + 2]) == std::string_view::npos ||
            kEvenDigits.find(text[i + 3]) == std::string_view::npos || text[i + 4] != ',')
            return false;
    return true;
}

// A line of entries written with the given format, as a hand or another tool might write them.
std::string Entries(const std::vector<int> &codes, const char *format = "0x%02X,") {
    std::string line;
    for (const int code : codes) {
        char entry[16];
        std::snprintf(entry, sizeof entry, format, code);
        line += entry;
    }
    return line;
}

// 40 different even codes, so a shifted or reordered entry shows.
std::vector<int> Distinct40() {
    std::vector<int> codes;
    for (int k = 0; k < kColumnCodes; ++k)
        codes.push_back((k * 37 + 2) * 2 & 0xFE);
    return codes;
}

// Runs body in a child process and returns its exit status. With unprivileged, a root child first
// becomes user nobody, so that permission bits bind it; kNoDrop says it could not.
constexpr int kNoDrop = 77;
int InChild(bool unprivileged, const std::function<int()> &body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kNoDrop);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reader: file contents, and the codes of the first columns after loading over a frame that is
// lit everywhere. Every column after them must stay lit, since LOAD does not clear first.
struct ReaderCase {
    const char *name;
    std::string content;
    std::vector<int> codes;
};

const ReaderCase kReaderCases[] = {
    {"all 40 entries", Entries(Distinct40()), Distinct40()},
    {"40 entries then LF", Entries(Distinct40()) + "\n", Distinct40()},
    {"40 entries then CR LF", Entries(Distinct40()) + "\r\n", Distinct40()},
    {"entries after the 40th ignored", Entries(Distinct40()) + "0x00,0x00,", Distinct40()},
    {"lower case digits", Entries(Distinct40(), "0x%02x,"), Distinct40()},
    {"mixed case, bit 0 ignored",
     "0xfe,0xF0,0xFe,0xfE,0xab,0xFF,",
     {0xFE, 0xF0, 0xFE, 0xFE, 0xAA, 0xFE}},
    {"three entries", "0x80,0x80,0x80,", {0x80, 0x80, 0x80}},
    {"line ends after a first digit", "0x80,0x4", {0x80, 0x40}},
    {"short line with one digit", "0xF", {0xF0}},
    {"blank after each comma", "0x80, 0x40, 0x20,", {0x80, 0x04, 0x00}},
    {"one entry per line", "0x80,\n0x40,\n0x20,\n", {0x80}},
    {"0x and LF", "0x\n0xFE,", {0x00}},
    {"CR at a digit position", "0x8\r\n", {0x80}},
    {"NUL at a first digit stops",
     std::string("0x80,0x\0"
                 "40,0x20,",
                 16),
     {0x80}},
    {"NUL at a second digit counts 0", std::string("0x8\0,0x40,", 10), {0x80, 0x40}},
    {"other separators", "0x80;0x40;0y20!ab10 ", {0x80, 0x40, 0x20, 0x10}},
    {"other characters count 0", "0xG1,0x F,0x\xC3\xA9,0x-8,0x2g,", {0x00, 0x0E, 0x00, 0x08, 0x20}},
    {"empty file", "", {}},
    {"two characters", "0x", {}},
    {"LF before the first digit", "0\n0x80,", {}},
};

TEST(LoadPattern, ReadsEntriesAtFixedStepsFromTheFirstLine) {
    ScratchFolder folder;
    const std::string path = folder / "case.pat";
    for (const auto &c : kReaderCases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.content);
        DotMatrixFrame frame = AllLit();
        ASSERT_EQ(LoadPattern(path, frame), FileResult::Ok);

        ColumnSequence expected;
        expected.fill(0xFE);
        for (std::size_t k = 0; k < c.codes.size(); ++k)
            expected[k] = static_cast<ColumnCode>(c.codes[k]);
        EXPECT_EQ(frame.EncodeAll(), expected);
        // What LoadPattern reads is what the pure decoder sees.
        DotMatrixFrame decoded = AllLit();
        EXPECT_EQ(DecodePatternLine(c.content, decoded), static_cast<int>(c.codes.size()));
        EXPECT_EQ(decoded, frame);
    }
}

TEST(DecodePatternLine, LooksNoFurtherThanTheTextItIsGiven) {
    // The bytes after each view are there but are not the view's: a decoder that reads them
    // decodes 0x4E, or a third entry.
    const std::string buffer = "0x80,0x4F,0x20,";
    DotMatrixFrame frame = AllLit();
    EXPECT_EQ(DecodePatternLine(std::string_view(buffer).substr(0, 8), frame), 2);
    EXPECT_EQ(frame.EncodeColumn(0, 1), 0x40);
    EXPECT_EQ(frame.EncodeColumn(0, 2), 0xFE);
    EXPECT_EQ(DecodePatternLine(std::string_view(buffer).substr(0, 12), frame), 2);
}

TEST(LoadPattern, HandEditedFixtureLoadsDotByDot) {
    // Cell 0 shows H and cell 1 shows i; the file is lower case with CR LF and a second line.
    const char *picture[kRows] = {
        "#...# ..#..", "#...# .....", "#...# .##..", "##### ..#..",
        "#...# ..#..", "#...# ..#..", "#...# .###.",
    };
    DotMatrixFrame frame = AllLit();
    ASSERT_EQ(LoadPattern(FIXTURE_DIR "/hand_edited.pat", frame), FileResult::Ok);
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const bool lit = cell < 2 && picture[row][6 * cell + column] == '#';
                EXPECT_EQ(frame.Dot(cell, row, column), lit ? 1 : 0)
                    << "cell " << cell << " row " << row << " column " << column;
            }
}

TEST(LoadPattern, RefusesWhatItCannotOpenAndLeavesTheFrame) {
    ScratchFolder folder;
    std::mt19937 random(7);
    const DotMatrixFrame before = RandomFrame(random);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {folder / "missing.pat", ENOENT},
        {folder.Path().string(), EISDIR},
        {folder / "no/such/folder.pat", ENOENT},
        {std::string(), ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        DotMatrixFrame frame = before;
        const FileOutcome outcome = LoadPattern(c.path, frame);
        EXPECT_EQ(outcome, FileResult::OpenFailed);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(frame, before);
    }
}

TEST(LoadPattern, ReadOnlyFileLoads) {
    ScratchFolder folder;
    const std::string path = folder / "shared.pat";
    WriteFile(path, "0x80,0x40,");
    fs::permissions(path, fs::perms(0444));
    // Root may open any file for writing, so the load runs as an unprivileged user.
    const int status = InChild(true, [&] {
        DotMatrixFrame frame;
        const bool ok = LoadPattern(path, frame) == FileResult::Ok &&
                        frame.EncodeColumn(0, 0) == 0x80 && frame.EncodeColumn(0, 1) == 0x40;
        return ok ? 0 : 1;
    });
    if (status == kNoDrop)
        GTEST_SKIP() << "cannot become user nobody";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), "0x80,0x40,");
}

// A writer that holds a FIFO or terminal open and never ends the line must not hold LOAD: the
// wait ends with what came, which loads as a short file.
TEST(LoadPattern, AFirstLineThatNeverEndsLoadsWhatCameWithoutHanging) {
    ScratchFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    struct Source {
        const char *name;
        std::string path;
        int writer;
    };
    int master = -1;
    int slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    // Raw, so that the bytes of an unended line reach the reader.
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    const Source sources[] = {
        {"FIFO", fifo, ::open(fifo.c_str(), O_RDWR)},
        {"terminal", name, master},
    };
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        ASSERT_GE(source.writer, 0);
        ASSERT_EQ(::write(source.writer, "0x80,0x4", 8), 8);
        auto load = std::async(std::launch::async, [&] {
            DotMatrixFrame frame = AllLit();
            const FileResult result = LoadPattern(source.path, frame);
            return std::pair(result, frame);
        });
        const bool ended = load.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        ::close(source.writer); // ends a load that hangs, so that the test can report it
        ASSERT_TRUE(ended) << "LOAD still waits for the end of the line";
        const auto [result, frame] = load.get();
        EXPECT_EQ(result, FileResult::Ok);
        EXPECT_EQ(frame.EncodeColumn(0, 0), 0x80);
        EXPECT_EQ(frame.EncodeColumn(0, 1), 0x40);
        EXPECT_EQ(frame.EncodeColumn(0, 2), 0xFE);
    }
    ::close(slave);
}

TEST(LoadPattern, FifoWithoutWriterReadsAsEmpty) {
    ScratchFolder folder;
    const std::string path = folder / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    DotMatrixFrame frame = AllLit();
    EXPECT_EQ(LoadPattern(path, frame), FileResult::Ok);
    EXPECT_EQ(frame, AllLit());
}

TEST(SavePattern, WritesFortyUpperCaseEntriesInColumnSequenceOrder) {
    ScratchFolder folder;
    const std::string path = folder / "out.pat";

    ASSERT_EQ(SavePattern(path, DotMatrixFrame{}), FileResult::Ok);
    EXPECT_EQ(ReadFile(path), Repeat("0x00,", 40));

    DotMatrixFrame one;
    one.Toggle(1, 2, 0); // cell 1 column 0 is entry 5
    one.Toggle(7, 6, 4); // the last entry
    ASSERT_EQ(SavePattern(path, one), FileResult::Ok);
    EXPECT_EQ(ReadFile(path), Repeat("0x00,", 5) + "0x20," + Repeat("0x00,", 33) + "0x02,");
}

TEST(SavePattern, SaveThenLoadGivesTheSameFrame) {
    ScratchFolder folder;
    const std::string path = folder / "round.pat";
    std::mt19937 random(20240501);
    for (int i = 0; i < 50; ++i) {
        const DotMatrixFrame frame = RandomFrame(random);
        ASSERT_EQ(SavePattern(path, frame), FileResult::Ok);
        EXPECT_TRUE(IsSavedForm(ReadFile(path))) << ReadFile(path);
        DotMatrixFrame loaded = AllLit();
        ASSERT_EQ(LoadPattern(path, loaded), FileResult::Ok);
        EXPECT_EQ(loaded, frame) << "frame " << i;
    }
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"round.pat"});
}

TEST(SavePattern, ReplacedFileKeepsItsModeAndIsCutTo200Bytes) {
    ScratchFolder folder;
    std::mt19937 random(3);
    const DotMatrixFrame frame = RandomFrame(random);
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0660)}) {
        SCOPED_TRACE(mode);
        const std::string path = folder / "old.pat";
        WriteFile(path, std::string(1000, 'x'));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(SavePattern(path, frame), FileResult::Ok);
        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadFile(path), FormatPattern(frame));
        ::unlink(path.c_str());
    }

    const mode_t old = ::umask(027);
    const std::string fresh = folder / "new.pat";
    const FileResult result = SavePattern(fresh, frame);
    ::umask(old);
    ASSERT_EQ(result, FileResult::Ok);
    EXPECT_EQ(ModeOf(fresh), mode_t(0640));
}

TEST(SavePattern, FollowsSymbolicLinksAndKeepsThem) {
    ScratchFolder folder;
    fs::create_directories(folder / "real");
    fs::create_directories(folder / "links");
    const std::string real = folder / "real/target.pat";
    WriteFile(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    const std::string relative = folder / "links/relative";
    const std::string chained = folder / "chained";
    const std::string dangling = folder / "links/dangling";
    fs::create_symlink("../real/target.pat", relative);
    fs::create_symlink(relative, chained); // absolute, to a link
    fs::create_symlink("created.pat", dangling);

    std::mt19937 random(11);
    for (const std::string &link : {relative, chained}) {
        SCOPED_TRACE(link);
        const DotMatrixFrame frame = RandomFrame(random);
        ASSERT_EQ(SavePattern(link, frame), FileResult::Ok);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadFile(real), FormatPattern(frame));
        EXPECT_EQ(ModeOf(real), mode_t(0600));
    }
    EXPECT_EQ(fs::read_symlink(relative), "../real/target.pat");

    ASSERT_EQ(SavePattern(dangling, DotMatrixFrame{}), FileResult::Ok);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(ReadFile(folder / "links/created.pat"), Repeat("0x00,", 40));
}

TEST(SavePattern, RefusesReadOnlyTargetsAndBadPaths) {
    ScratchFolder folder;
    const std::string readOnly = folder / "read-only.pat";
    WriteFile(readOnly, "keep me");
    // No write bit for anyone: read-only even for root, who ignores modes.
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    fs::create_directories(folder / "dir");
    std::mt19937 random(5);
    const DotMatrixFrame frame = RandomFrame(random);

    // The reason of each refusal, as the window's box names it.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {readOnly, EACCES},
        {folder / "dir", EISDIR},
        {folder / "dir/", EISDIR},
        {folder / "new/", EISDIR},
        {folder / "no/such/folder.pat", ENOENT},
        {std::string(), ENOENT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const FileOutcome outcome = SavePattern(c.path, frame);
        EXPECT_EQ(outcome, FileResult::OpenFailed);
        EXPECT_EQ(outcome.error, c.error);
    }
    EXPECT_EQ(ReadFile(readOnly), "keep me");
    EXPECT_EQ(ModeOf(readOnly), mode_t(0444));
    EXPECT_EQ(NamesIn(folder.Path()), (std::vector<std::string>{"dir", "read-only.pat"}));
    EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

// A folder nobody but root may write: a file in it that anyone may write is written in place,
// since no new file can be made beside it; a new file cannot be made at all.
TEST(SavePattern, WritesInPlaceWhereTheFolderIsLockedAndRefusesWhatItMayNotWrite) {
    ScratchFolder folder;
    fs::create_directories(folder / "locked");
    const std::string inLocked = folder / "locked/open.pat";
    WriteFile(inLocked, std::string(300, 'k'));
    ASSERT_EQ(::chmod(inLocked.c_str(), 0666), 0);
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);
    // A folder anyone may write, holding a file only its group may write: a rename there could
    // replace it, so the target's own access rules must be checked.
    fs::create_directories(folder / "shared");
    ASSERT_EQ(::chmod((folder / "shared").c_str(), 0777), 0);
    const std::string notMine = folder / "shared/group.pat";
    WriteFile(notMine, "keep me");
    ASSERT_EQ(::chmod(notMine.c_str(), 0464), 0);

    const int status = InChild(true, [&] {
        int failures = SavePattern(inLocked, AllLit()) != FileResult::Ok;
        for (const std::string &path : {folder / "locked/new.pat", notMine})
            failures += SavePattern(path, AllLit()) != FileResult::OpenFailed;
        return failures;
    });
    if (status == kNoDrop)
        GTEST_SKIP() << "cannot become user nobody";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(inLocked), FormatPattern(AllLit()));
    EXPECT_EQ(ModeOf(inLocked), mode_t(0666));
    EXPECT_EQ(ReadFile(notMine), "keep me");
    EXPECT_EQ(NamesIn(folder / "locked"), std::vector<std::string>{"open.pat"});
    EXPECT_EQ(NamesIn(folder / "shared"), std::vector<std::string>{"group.pat"});
}

// A file-size limit makes the write fail, at once or part way; it must neither kill the program
// (SIGXFSZ) nor touch the old file. In place, the limit is found before the old bytes are lost.
TEST(SavePattern, AFileSizeLimitIsAWriteFailureThatKeepsTheOldFile) {
    struct Case {
        const char *name;
        rlim_t limit;
        bool inPlace;
    };
    for (const Case c : {Case{"no room at all", 0, false}, Case{"room for half", 100, false},
                         Case{"in place", 100, true}}) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string path = folder / "old.pat";
        const std::string old = Repeat("0x12,", 40);
        WriteFile(path, old);
        if (c.inPlace) {
            ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
            ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
        }
        const int status = InChild(c.inPlace, [&] {
            const rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 100;
            return static_cast<int>(SavePattern(path, AllLit()).result);
        });
        if (status == kNoDrop)
            GTEST_SKIP() << "cannot become user nobody";
        EXPECT_EQ(status, static_cast<int>(FileResult::WriteFailed));
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"old.pat"});
    }
}

// In a sticky folder that everyone may write, a link is followed only when it belongs to the
// user or to the folder's owner; elsewhere any link is.
TEST(SavePattern, FollowsAPlantedLinkOnlyWhereNobodyElseCouldPlantIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    constexpr uid_t kOther = 65534;
    struct Case {
        const char *name;
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky shared folder", 01777, kOther, false},
        {"the user's own link there", 01777, 0, true},
        {"another user's link in a folder without the sticky bit", 0777, kOther, true},
        {"another user's link in a sticky folder only its owner writes", 01755, kOther, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const std::string victim = folder / "victim";
        WriteFile(victim, "keep me");
        fs::create_directories(folder / "shared");
        ASSERT_EQ(::chmod((folder / "shared").c_str(), c.folderMode), 0);
        const std::string link = folder / "shared/pattern.pat";
        fs::create_symlink(victim, link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

        EXPECT_EQ(SavePattern(link, AllLit()),
                  c.followed ? FileResult::Ok : FileResult::OpenFailed);
        EXPECT_EQ(ReadFile(victim), c.followed ? FormatPattern(AllLit()) : "keep me");
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

TEST(SavePattern, DeviceThatTakesNothingIsAWriteFailure) {
    if (!fs::is_character_file("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const FileOutcome outcome = SavePattern("/dev/full", AllLit());
    EXPECT_EQ(outcome, FileResult::WriteFailed);
    EXPECT_EQ(outcome.error, ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

TEST(SavePattern, FifoIsWrittenInPlaceOrRefusedWithoutReader) {
    ScratchFolder folder;
    const std::string path = folder / "fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(SavePattern(path, AllLit()), FileResult::OpenFailed);

    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::mt19937 random(9);
    const DotMatrixFrame frame = RandomFrame(random);
    EXPECT_EQ(SavePattern(path, frame), FileResult::Ok);
    char received[512];
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(received, static_cast<std::size_t>(got)), FormatPattern(frame));
    EXPECT_TRUE(fs::is_fifo(path));
}

TEST(SavePattern, Utf8NamesAndLongNestedPathsWork) {
    ScratchFolder folder;
    std::string relative = "Müster-für-Anzeige";
    for (int depth = 0; depth < 6; ++depth)
        relative += "/ordner-" + std::to_string(depth) + "-ñandú-€-with-a-rather-long-name";
    fs::create_directories(folder / relative);
    const std::string path = folder / (relative + "/grüße 😀.pat");
    ASSERT_GT(path.size(), 300u);

    std::mt19937 random(13);
    const DotMatrixFrame frame = RandomFrame(random);
    ASSERT_EQ(SavePattern(path, frame), FileResult::Ok);
    DotMatrixFrame loaded;
    ASSERT_EQ(LoadPattern(path, loaded), FileResult::Ok);
    EXPECT_EQ(loaded, frame);
}

} // namespace
