#include "core/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Binary(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// The exports hand over any bytes: a PNG holds NULs and line ends and may run to many blocks.
TEST(WriteFileReplacing, WritesExactlyTheBytesGivenOverAnyOldFile) {
    std::string folder = (fs::temp_directory_path() / "orvane-write-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const fs::path path = fs::path(folder) / "export.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << std::string(5000, 'x');
    }
    for (const std::string &bytes : {Binary(300), std::string("\0\r\n\x89PNG", 7),
                                     Binary(3 * 1024 * 1024 + 17), std::string()}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_EQ(WriteFileReplacing(path.string(), bytes), WriteResult::Ok);
        EXPECT_EQ(ReadFile(path), bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(WriteFileReplacing((fs::path(folder) / "missing/export.c").string(), "x"),
              WriteResult::OpenFailed);
    fs::remove_all(folder);
}

} // namespace
