#pragma once

#include "core/frame.h"

#include <cstddef>
#include <string>
#include <string_view>

// The pattern file: the 40 column codes of a frame, in column-sequence order, each written as
// "0x%02X," on one line with no terminator (200 bytes in all).

enum class PatternFileResult {
    Ok,
    // Nothing was opened: the path is missing, a folder, read-only, in a folder that cannot be
    // written, or unreachable. No file was created or changed, and LoadPattern left the frame as
    // it was.
    OpenFailed,
    // SavePattern only: the file was opened but the pattern did not reach the disk. A file that
    // was to be replaced is left as it was, and no temporary file remains; the one exception is a
    // failed sync of the folder after the rename, when the new file may already stand in place.
    WriteFailed,
};

// The longest first line the reader takes, in bytes, its line feed included.
inline constexpr std::size_t kPatternLineLimit = 998;

// The 200-byte text that SavePattern writes for the frame.
std::string FormatPattern(const DotMatrixFrame &frame);

// Writes the frame's pattern to path (a byte string, UTF-8 from the window; no length limit of
// its own). A regular file is never written in place: the pattern goes to a new file in the same
// folder, which is synced and then renamed over the target, so the target is either the old file
// or the whole new one. A replaced file keeps its permission bits (and, where allowed, its
// owner); a new one gets 0666 less the umask. A symbolic link is followed and the file it names
// is replaced; the link stays. A target that exists but is not a regular file (a device, a FIFO)
// is written in place.
// OpenFailed: the target is read-only (no write bit for anyone, which counts even for root, or not
// writable by this process), the folder cannot be written, the path names a folder or ends in
// '/', or a FIFO has no reader. WriteFailed: any later write, sync, close or rename failed.
PatternFileResult SavePattern(const std::string &path, const DotMatrixFrame &frame);

// Reads the first line of path (up to and including the first line feed, at most
// kPatternLineLimit bytes) and decodes it into frame with DecodePatternLine. The file is opened
// read-only, so a read-only file loads. A read error ends the line as the end of the file would.
// OpenFailed, with the frame unchanged: the file cannot be opened for reading or is a folder.
// Otherwise Ok, however short or malformed the line is.
PatternFileResult LoadPattern(const std::string &path, DotMatrixFrame &frame);

// Decodes the first line of text (its bytes up to and including the first line feed, at most
// kPatternLineLimit) into frame. Entry k has its two digits at bytes 5k + 2 and 5k + 3; no other
// byte is examined. Decoding stops before an entry whose first digit lies past the line or is a
// NUL byte, and after 40 entries. A digit is '0'-'9', 'A'-'F' or 'a'-'f'; any other byte counts as
// 0, and so does a second digit past the end of the line. Each entry sets its column through
// DecodeColumn; columns the line does not reach keep their dots. Returns the number of entries
// decoded (0-40).
int DecodePatternLine(std::string_view text, DotMatrixFrame &frame);
