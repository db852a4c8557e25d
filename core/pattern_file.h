#pragma once

#include "core/file_write.h"
#include "core/frame.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

// The pattern file: the 40 column codes of a frame, in column-sequence order, each written as
// "0x%02X," on one line with no terminator (200 bytes in all).

// SavePattern reports as every whole-file write does (see FileResult); LoadPattern returns Ok
// or OpenFailed only. Both carry the system's reason for a failure (FileOutcome).

// The longest first line the reader takes, in bytes, its line feed included.
inline constexpr std::size_t kPatternLineLimit = 998;

// The 200-byte text that SavePattern writes for the frame.
std::string FormatPattern(const DotMatrixFrame &frame);

// Writes FormatPattern(frame) as the whole file at path through WriteFileReplacing, with its
// results: an existing file is replaced whole or left as it was.
FileOutcome SavePattern(const std::string &path, const DotMatrixFrame &frame);

// How long LOAD waits for a FIFO or terminal to give its text.
inline constexpr std::chrono::milliseconds kFirstLineWait{1000};

// Reads the first line of path (up to and including the first line feed, at most
// kPatternLineLimit bytes) with ReadPatternText and decodes it into frame with DecodePatternLine:
// a FIFO or terminal that has not completed the line within kFirstLineWait gives what came, decoded
// as a short file would be. OpenFailed, with the frame unchanged, as ReadPatternText fails.
// Otherwise Ok, however short or malformed the line is.
FileOutcome LoadPattern(const std::string &path, DotMatrixFrame &frame);

// Reads path from its start for LOAD: at most limit bytes, ending after the lines-th line feed or
// at the end of the file. The file is opened read-only, so a read-only file loads. A read error
// ends the text as the end of the file would, and so does a FIFO or terminal that has given no
// more within kFirstLineWait of the start. OpenFailed, with text empty: the file cannot be
// opened for reading (open's errno) or is a folder (EISDIR). Otherwise Ok, with whatever was read.
FileOutcome ReadPatternText(const std::string &path, std::size_t lines, std::size_t limit,
                            std::string &text);

// The first line of text: its bytes up to and including the first line feed, at most
// kPatternLineLimit.
std::string_view FirstPatternLine(std::string_view text);

// Decodes the first line of text (its bytes up to and including the first line feed, at most
// kPatternLineLimit) into frame. Entry k has its two digits at bytes 5k + 2 and 5k + 3; no other
// byte is examined. Decoding stops before an entry whose first digit lies past the line or is a
// NUL byte, and after 40 entries. A digit is '0'-'9', 'A'-'F' or 'a'-'f'; any other byte counts as
// 0, and so does a second digit past the end of the line. Each entry sets its column through
// DecodeColumn; columns the line does not reach keep their dots. Returns the number of entries
// decoded (0-40).
int DecodePatternLine(std::string_view text, DotMatrixFrame &frame);
