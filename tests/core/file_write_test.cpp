#include "core/file_write.h"

#include "tests/support/file_bytes.h"
#include "tests/support/folder_names.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The test is linked with --wrap for these calls, so that it can look at a save in the middle:
// the mode a new file has before it is given its final one, and a process stopped inside a write
// or a sync, to be killed there.
extern "C" {
ssize_t __real_write(int fd, const void *data, size_t size);
int __real_fsync(int fd);
int __real_fchmod(int fd, mode_t mode);
}

namespace {
enum class Stage { None, Write, Sync };
// In a child: where to stop, and the pipe that tells the parent it has.
Stage g_stopAt = Stage::None;
int g_stoppedPipe = -1;
// The permission bits of each file that fchmod was about to change.
std::vector<mode_t> g_modesBeforeChmod;

bool IsRegular(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

void StopIf(Stage stage, int fd) {
    if (g_stopAt != stage || !IsRegular(fd))
        return;
    [[maybe_unused]] const ssize_t told = __real_write(g_stoppedPipe, "s", 1);
    for (;;)
        ::pause();
}
} // namespace

extern "C" ssize_t __wrap_write(int fd, const void *data, size_t size) {
    StopIf(Stage::Write, fd);
    return __real_write(fd, data, size);
}

extern "C" int __wrap_fsync(int fd) {
    StopIf(Stage::Sync, fd);
    return __real_fsync(fd);
}

extern "C" int __wrap_fchmod(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        g_modesBeforeChmod.push_back(st.st_mode & 07777);
    return __real_fchmod(fd, mode);
}

namespace {

namespace fs = std::filesystem;

std::string Binary(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// The exports hand over any bytes: a PNG holds NULs and line ends and may run to many blocks.
TEST(WriteFileReplacing, WritesExactlyTheBytesGivenOverAnyOldFile) {
    const ScratchFolder folder;
    const fs::path path = folder.Path() / "export.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(5000, 'x');
    }
    for (const std::string &bytes : {Binary(300), std::string("\0\r\n\x89PNG", 7),
                                     Binary(3 * 1024 * 1024 + 17), std::string()}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_EQ(WriteFileReplacing(path.string(), bytes), FileResult::Ok);
        EXPECT_EQ(ReadFile(path), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()),
                  1);
    }
    EXPECT_EQ(WriteFileReplacing(folder / "missing/export.c", "x"), FileResult::OpenFailed);
}

// Nobody but the owner may read the new content before it has the old file's mode, even for the
// moment between its creation and that change.
TEST(WriteFileReplacing, NewContentIsNeverOpenToMoreUsersThanTheOldFile) {
    const ScratchFolder folder;
    const fs::path path = folder.Path() / "private.pat";
    for (const mode_t old : {mode_t(0600), mode_t(0640), mode_t(0644)}) {
        SCOPED_TRACE(old);
        std::ofstream(path) << "secret";
        ASSERT_EQ(::chmod(path.c_str(), old), 0);
        g_modesBeforeChmod.clear();
        const mode_t umask = ::umask(0);
        const FileResult result = WriteFileReplacing(path.string(), "new");
        ::umask(umask);
        ASSERT_EQ(result, FileResult::Ok);
        ASSERT_EQ(g_modesBeforeChmod.size(), 1u);
        EXPECT_EQ(g_modesBeforeChmod[0] & 077, 0u);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, old);
    }
}

// A save killed in the middle of its write or its sync leaves the old file whole and nothing
// beside it: the new content was in a file without a name.
TEST(WriteFileReplacing, ASaveKilledInTheMiddleLeavesTheOldFileAndNoDebris) {
    for (const Stage stage : {Stage::Write, Stage::Sync}) {
        SCOPED_TRACE(stage == Stage::Write ? "killed in the write" : "killed in the sync");
        const ScratchFolder folder;
        const fs::path path = folder.Path() / "pattern.pat";
        std::ofstream(path) << "old content";
        int stopped[2];
        ASSERT_EQ(::pipe(stopped), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            g_stopAt = stage;
            g_stoppedPipe = stopped[1];
            WriteFileReplacing(path.string(), Binary(4096));
            ::_exit(0);
        }
        char told = 0;
        ASSERT_EQ(::read(stopped[0], &told, 1), 1) << "the save never reached that stage";
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(stopped[0]);
        ::close(stopped[1]);

        EXPECT_EQ(ReadFile(path), "old content");
        EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"pattern.pat"});
    }
}

// In a child of its own: a 64 kB tmpfs on disk, in a mount namespace of its own (so it goes with
// the child), filled to the last block, holding folder/old.pat, which user nobody may write. With
// inPlace, folder is one nobody may not write, so the file can only be written in place. The save
// of a larger content is described as the result, the error and whether the old file and its
// folder are as they were; a line starting "skip: " says why the disk could not be made.
std::string SaveOnFullDisk(const std::string &disk, bool inPlace) {
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no mount namespace of its own (needs root): ") +
               std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        return std::string("skip: cannot mount a small tmpfs: ") + std::strerror(errno);
    const fs::path folder = fs::path(disk) / "folder";
    const fs::path path = folder / "old.pat";
    const std::string old(4096, 'o');
    fs::create_directory(folder);
    std::ofstream(path, std::ios::binary) << old;
    ::chmod(path.c_str(), 0666);
    ::chmod(folder.c_str(), inPlace ? 0555 : 0777);
    {
        std::ofstream filler(fs::path(disk) / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return "skip: cannot become user nobody";
    const FileOutcome outcome = WriteFileReplacing(path.string(), Binary(16 * 1024));
    return std::string(outcome == FileResult::WriteFailed ? "WriteFailed" : "not WriteFailed") +
           ", " + std::strerror(outcome.error) +
           (ReadFile(path) == old ? ", old file whole" : ", old file changed") +
           (NamesIn(folder) == std::vector<std::string>{"old.pat"} ? "" : ", debris left");
}

// A full disk fails the save before a byte of the old file is touched, whether it is replaced or,
// in a folder the user may not write, written in place.
TEST(WriteFileReplacing, AFullDiskLeavesTheOldFileWhole) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        const ScratchFolder disk;
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            const std::string said = SaveOnFullDisk(disk.Path().string(), inPlace);
            [[maybe_unused]] const ssize_t told = __real_write(report[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(report[1]);
        std::string said;
        char chunk[256];
        for (ssize_t got; (got = ::read(report[0], chunk, sizeof chunk)) > 0;)
            said.append(chunk, static_cast<std::size_t>(got));
        ::close(report[0]);
        ::waitpid(child, nullptr, 0);
        if (said.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << said.substr(6);
        EXPECT_EQ(said, std::string("WriteFailed, ") + std::strerror(ENOSPC) + ", old file whole");
    }
}

// A link that another user planted in a sticky folder everyone may write is not followed, where
// it stands in the path as much as at its end: -o /tmp/LINK/NAME must not write into the folder
// LINK names, and no more may a link be placed there.
TEST(WriteFileReplacing, APlantedLinkIsNotFollowedAnywhereOnThePath) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a link that belongs to another user";
    constexpr uid_t kOther = 65534;
    struct Case {
        const char *name;
        mode_t sharedMode;
        uid_t linkOwner;
        const char *path;
        bool followed;
    };
    const Case cases[] = {
        {"another user's link as a folder of the path", 01777, kOther, "shared/link/new.pat",
         false},
        {"reached through the user's own link elsewhere", 01777, kOther, "mine/link/new.pat",
         false},
        {"the user's own link there", 01777, 0, "shared/link/new.pat", true},
        {"another user's link in a sticky folder only its owner writes", 01755, kOther,
         "shared/link/new.pat", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ScratchFolder scratch;
        const fs::path folder = scratch.Path();
        fs::create_directories(folder / "victim");
        fs::create_directories(folder / "shared");
        ASSERT_EQ(::chmod((folder / "shared").c_str(), c.sharedMode), 0);
        const fs::path link = folder / "shared/link";
        fs::create_directory_symlink(folder / "victim", link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        fs::create_directory_symlink("shared", folder / "mine");

        // The display's --link goes the same way as a save.
        const std::string placed = (folder / c.path).replace_filename("device").string();
        const FileOutcome outcome = WriteFileReplacing((folder / c.path).string(), "new");
        const int linked = PlaceLink(placed, "/dev/null");
        if (c.followed) {
            EXPECT_EQ(outcome, FileResult::Ok);
            EXPECT_EQ(ReadFile(folder / "victim/new.pat"), "new");
            EXPECT_EQ(linked, 0);
            EXPECT_EQ(fs::read_symlink(folder / "victim/device"), "/dev/null");
        } else {
            EXPECT_EQ(outcome, FileResult::OpenFailed);
            EXPECT_EQ(outcome.error, EACCES);
            EXPECT_EQ(linked, EACCES);
            EXPECT_TRUE(fs::is_empty(folder / "victim"));
        }
        EXPECT_TRUE(fs::is_symlink(link));
    }
}

} // namespace
