#pragma once

#include "core/pattern_file.h"
#include "core/sequence.h"

#include <cstddef>
#include <string>
#include <string_view>

// The sequence file: the pattern file with a line per frame. Line k holds frame k in the 200
// characters FormatPattern writes; when the frame's duration is not the default, a blank, the
// duration in milliseconds and "ms" follow on the same line (" 500ms"). The one-frame reader
// examines only the 40 digit pairs of the first line, so it reads frame 1 of every sequence file.
// A sequence of one frame is its one line with no line feed, so at the default duration it is
// exactly the pattern file; with more frames every line ends with a line feed.

// How LOAD of a sequence file ended.
struct SequenceLoad {
    // Ok or OpenFailed with its errno, as LoadPattern reports.
    FileOutcome result;
    // The number (from 1) of a line that was not a frame, with why, when reading stopped there;
    // 0 when every line was read.
    std::size_t unreadLine = 0;
    std::string reason;
};

// The text SaveSequence writes.
std::string FormatSequence(const Sequence &sequence);

// Writes FormatSequence(sequence) as the whole file at path through WriteFileReplacing, with its
// results.
FileOutcome SaveSequence(const std::string &path, const Sequence &sequence);

// Decodes text, a whole sequence file, into sequence. A text of one line (nothing follows its
// first line feed, or it has none within kPatternLineLimit bytes) changes only the current frame,
// exactly as LoadPattern changes the frame: DecodePatternLine, so no clearing and only the columns
// the line reaches change; the current duration changes only when the line states one that
// reads. A text of more lines replaces the frames, the first one current and
// the loop setting kept: line 1 decoded with DecodePatternLine into a dark frame, as the one-line
// case reads it, and every later line must be a frame as FormatSequence writes it (digits of
// either case, a carriage return before the line feed allowed). At the first later line that is
// not, reading stops: the frames before it are kept, and unreadLine and reason say which line and
// why. So do lines past kMaxFrames. No byte past kPatternLineLimit of any line is examined.
SequenceLoad DecodeSequence(std::string_view text, Sequence &sequence);

// The most of a file that LoadSequence reads: kMaxFrames + 1 lines of kPatternLineLimit bytes, so
// that a line past the last frame is seen.
inline constexpr std::size_t kSequenceTextLimit = (kMaxFrames + 1) * kPatternLineLimit;

// Reads path with ReadPatternText (at most kMaxFrames + 1 lines, kSequenceTextLimit bytes) and
// decodes it with DecodeSequence. OpenFailed, with the sequence unchanged: the file cannot be
// opened for reading or is a folder.
SequenceLoad LoadSequence(const std::string &path, Sequence &sequence);

// The sentence that tells the user a line was not read, for a result with unreadLine set.
std::string UnreadLineMessage(const SequenceLoad &load);
