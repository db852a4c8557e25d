// A file followed as tail -F follows it: appends, truncation, both kinds of rotation, long lines.
#include "tools/followed_file.h"

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

void Append(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

TEST(FollowedFile, GivesTheLinesAppendedFromNowOnEachOnceItEnds) {
    ScratchFolder folder;
    const std::string path = folder / "log";
    WriteFile(path, "old line\n");
    FollowedFile file(path, 100);
    ASSERT_TRUE(file.Valid());
    EXPECT_EQ(file.NewLines(), Lines{});
    Append(path, "one\ntw");
    EXPECT_EQ(file.NewLines(), Lines{"one"});
    Append(path, "o\n\nthree\n");
    EXPECT_EQ(file.NewLines(), (Lines{"two", "", "three"}));
    EXPECT_EQ(file.NewLines(), Lines{});

    // A long line is cut at the limit, and the next line is whole.
    Append(path, std::string(250, 'x') + "\nnext\n");
    EXPECT_EQ(file.NewLines(), (Lines{std::string(100, 'x'), "next"}));

    const FollowedFile absent(folder / "none", 100);
    EXPECT_FALSE(absent.Valid());
    EXPECT_EQ(absent.Error(), ENOENT);
}

TEST(FollowedFile, ATruncatedOrRotatedFileIsReadAnew) {
    ScratchFolder folder;
    const std::string path = folder / "log";
    WriteFile(path, "start\n");
    FollowedFile file(path, 100);
    ASSERT_TRUE(file.Valid());
    // Written anew before the first look.
    WriteFile(path, "started again\n");
    EXPECT_EQ(file.NewLines(), Lines{"started again"});

    // Truncated in place (copytruncate), then written again.
    Append(path, "a long line before the cut\n");
    EXPECT_EQ(file.NewLines(), Lines{"a long line before the cut"});
    WriteFile(path, "cut\n");
    EXPECT_EQ(file.NewLines(), Lines{"cut"});
    // Truncated and written past the length read before the next look.
    WriteFile(path, "longer than cut\n");
    EXPECT_EQ(file.NewLines(), Lines{"longer than cut"});

    // Renamed away and made anew: the old file's last lines, an unended one too, come first.
    Append(path, "last of old\nunended");
    std::filesystem::rename(path, folder / "log.1");
    EXPECT_EQ(file.NewLines(), Lines{"last of old"}) << "nothing at the path: the old file read";
    Append(folder / "log.1", " still old\n");
    WriteFile(path, "first of new\n");
    EXPECT_EQ(file.NewLines(), (Lines{"unended still old", "first of new"}));
    Append(folder / "log.1", "ignored\n");
    Append(path, "more\n");
    EXPECT_EQ(file.NewLines(), Lines{"more"});

    // Removed and made anew.
    std::filesystem::remove(path);
    WriteFile(path, "newest\n");
    EXPECT_EQ(file.NewLines(), Lines{"newest"});
}

} // namespace
