#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

// Counts the write() and send() calls made on one descriptor, in programs linked with
// -Wl,--wrap=write,--wrap=send.

// Starts counting the writes to fd, from zero. When given, action runs once, right after the
// call-th counted write returned.
void CountWritesTo(int fd, int call = 0, std::function<void()> action = {});
int CountedWrites();
// The largest byte count that one counted write asked for.
std::size_t LargestCountedWrite();
// When each counted write began, in order, as the steady clock tells it.
std::vector<std::chrono::steady_clock::time_point> CountedWriteStarts();
