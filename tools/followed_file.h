#pragma once

#include "core/descriptor.h"

#include <cstddef>
#include <string>
#include <vector>

#include <sys/types.h>

// A file that grows, followed as tail -F follows it: from its end at the start, then each line
// as it is appended. The caller asks for the new lines as often as it likes (orvane-cli ticker
// --follow asks four times a second); nothing here waits. Handled between two calls:
// - a file truncated is read again from its start: one shorter than what was read of it, or one
//   whose last bytes read are no longer there (truncated and written past that length again);
// - a file replaced at the path (rotated: renamed away or removed, a new one made there) has the
//   rest of the old one read first, its last line without a line feed included, then the new
//   one from its start. While nothing is at the path, the old file is still read.
// A line longer than lineLimit bytes is cut there, the rest of it dropped.
class FollowedFile {
public:
    // Opens path and stands at its end; Error() tells when it failed (an errno).
    FollowedFile(std::string path, std::size_t lineLimit);

    bool Valid() const { return m_file.Valid(); }
    int Error() const { return m_error; }

    // The whole lines appended since the last call, without their line feeds; a line not yet
    // ended is kept for a later call.
    std::vector<std::string> NewLines();

private:
    // Reads up to the file's end, adding each line it ends to lines.
    void ReadToEnd(std::vector<std::string> &lines);
    void StartOver();

    std::string m_path;
    std::size_t m_lineLimit;
    Descriptor m_file{-1};
    int m_error = 0;
    off_t m_offset = 0;
    // Whether the bytes before m_offset are still those read there.
    bool StillThere() const;

    // The last bytes read, ending at m_offset.
    std::string m_tail;
    // The line not yet ended, up to the limit.
    std::string m_partial;
};
