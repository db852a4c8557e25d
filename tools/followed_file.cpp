/*
 * Follows a file by polling. The constructor opens the path and stands at its end. Each NewLines
 * call checks the open descriptor for truncation, reads it to its end, then compares the path's
 * device and inode with it to find a rotation. Three fields carry state between calls: m_offset,
 * how far the file was read; m_tail, up to 64 bytes ending there, which StillThere reads again to
 * see whether they changed; and m_partial, the line begun but not ended. StartOver resets all
 * three before reading from the start.
 */
#include "tools/followed_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of the end to tell a file written anew from the one read, and little to compare.
constexpr std::size_t kTail = 64;

} // namespace

FollowedFile::FollowedFile(std::string path, std::size_t lineLimit)
    : m_path(std::move(path)), m_lineLimit(lineLimit) {
    m_file = Descriptor(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!m_file.Valid()) {
        m_error = errno;
        return;
    }
    m_offset = ::lseek(m_file.Get(), 0, SEEK_END);
    if (m_offset < 0) {
        m_error = errno;
        m_file.Close();
        return;
    }
    // A 10-byte file keeps all 10 bytes, a 1000-byte one its last 64. If they cannot be read, the
    // tail is left empty, and then only a shorter size shows truncation.
    m_tail.resize(std::min<std::size_t>(kTail, static_cast<std::size_t>(m_offset)));
    if (::pread(m_file.Get(), m_tail.data(), m_tail.size(),
                m_offset - static_cast<off_t>(m_tail.size())) !=
        static_cast<ssize_t>(m_tail.size()))
        m_tail.clear();
}

std::vector<std::string> FollowedFile::NewLines() {
    std::vector<std::string> lines;
    if (!Valid())
        return lines;
    struct stat open {};
    if (::fstat(m_file.Get(), &open) == 0 && (open.st_size < m_offset || !StillThere())) {
        ::lseek(m_file.Get(), 0, SEEK_SET);
        StartOver();
    }
    ReadToEnd(lines);
    // Rotated: the rest of the old file is read above; the new one is read whole.
    struct stat named {};
    if (::stat(m_path.c_str(), &named) != 0 ||
        (named.st_dev == open.st_dev && named.st_ino == open.st_ino))
        return lines;
    Descriptor replacement(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!replacement.Valid())
        return lines;
    // The old file's unended line goes out here, before StartOver clears it.
    if (!m_partial.empty())
        lines.push_back(m_partial);
    m_file = std::move(replacement);
    StartOver();
    ReadToEnd(lines);
    return lines;
}

bool FollowedFile::StillThere() const {
    std::string now(m_tail.size(), '\0');
    return ::pread(m_file.Get(), now.data(), now.size(),
                   m_offset - static_cast<off_t>(m_tail.size())) ==
               static_cast<ssize_t>(now.size()) &&
           now == m_tail;
}

void FollowedFile::StartOver() {
    m_offset = 0;
    m_tail.clear();
    m_partial.clear();
}

void FollowedFile::ReadToEnd(std::vector<std::string> &lines) {
    char buffer[16384];
    while (true) {
        const ssize_t got = ::read(m_file.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        m_offset += got;
        m_tail.append(buffer, static_cast<std::size_t>(got));
        if (m_tail.size() > kTail)
            m_tail.erase(0, m_tail.size() - kTail);
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                lines.push_back(std::move(m_partial));
                m_partial.clear();
            } else if (m_partial.size() < m_lineLimit) {
                m_partial += buffer[i];
            }
        }
    }
}
