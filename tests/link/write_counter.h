#pragma once

#include <cstddef>

// Counts the write() calls made on one descriptor, in programs linked with -Wl,--wrap=write.

// Starts counting the writes to fd, from zero.
void CountWritesTo(int fd);
int CountedWrites();
// The largest byte count that one counted write asked for.
std::size_t LargestCountedWrite();
