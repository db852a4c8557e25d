#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One open POSIX file descriptor, closed when the owner goes away.
class Descriptor {
public:
    // Takes ownership of fd; a negative fd holds nothing.
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    // Moves the descriptor; the one given up holds nothing.
    Descriptor(Descriptor &&other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    // Closes what this one held and takes other's.
    Descriptor &operator=(Descriptor &&other) noexcept;
    ~Descriptor();

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes the descriptor and reports whether close succeeded; afterwards it holds nothing.
    bool Close();

private:
    int m_fd;
};

// Turns O_NONBLOCK off again after an open that needed it. False when fcntl fails.
bool ClearNonBlocking(int fd);

// Appends what fd gives to text until its end or until text holds limit bytes, waiting for more
// as long as it takes (a pipe, a terminal), a read that a signal cut short going on. False, with
// errno set, when a read fails.
bool ReadUpTo(int fd, std::size_t limit, std::string &text);

// Writes all of data to fd, a write that a signal cut short going on where it stopped. False, with
// errno set (EIO for a write that took nothing), when a write fails.
bool WriteAll(int fd, std::string_view data);
