#include "tools/bounded_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Nobody reads a regular file, so nobody can stop reading it: it takes everything, far past the
// bound, and the drop path never starts.
TEST(BoundedOutput, ARegularFileTakesEveryTextPastTheBound) {
    char path[] = "/tmp/orvane-bounded-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        BoundedOutput output(fd, 64);
        for (int i = 0; i < 1000; ++i) {
            const std::string text =
                "Frame " + std::to_string(i) + ": " + std::string(50, '#') + "\n";
            EXPECT_TRUE(output.Write(text)) << i;
            expected += text;
        }
        output.Flush(std::chrono::steady_clock::now() + std::chrono::seconds(5));
    }
    std::string written(expected.size() + 1, '\0');
    const ssize_t got = ::pread(fd, written.data(), written.size(), 0);
    ::close(fd);
    ::unlink(path);
    ASSERT_GE(got, 0);
    written.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(written, expected);
}

// A pipe nobody reads keeps the bound: what does not fit is dropped whole.
TEST(BoundedOutput, APipeNobodyReadsDropsWhatDoesNotFit) {
    // The writer's thread, blocked in its write, fails once the reading end goes.
    std::signal(SIGPIPE, SIG_IGN);
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    // Full, so that the writer's thread stays blocked and the queue holds what comes next.
    ASSERT_EQ(::fcntl(pipe[1], F_SETFL, O_NONBLOCK), 0);
    while (::write(pipe[1], "x", 1) == 1) {
    }
    ASSERT_EQ(::fcntl(pipe[1], F_SETFL, 0), 0);
    BoundedOutput output(pipe[1], 64);
    EXPECT_TRUE(output.Write(std::string(40, 'a')));
    EXPECT_FALSE(output.Write(std::string(40, 'b')));
    ::close(pipe[0]);
}

} // namespace
