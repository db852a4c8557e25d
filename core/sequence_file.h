#pragma once

#include "core/pattern_file.h"
#include "core/sequence.h"

#include <cstddef>
#include <string>
#include <string_view>

// The sequence file: the pattern file with a line per frame. Line k holds frame k in the 200
// characters FormatPattern writes; when the frame's duration is not the default, a blank, the
// duration in milliseconds and "ms" follow on the same line (" 500ms"). With Loop on, the line
// "loop" follows the last frame. The one-frame reader examines only the 40 digit pairs of the
// first line, so it reads frame 1 of every sequence file. A sequence of one frame is its one line
// with no line feed and no loop line, so at the default duration it is exactly the pattern file;
// with more frames every line ends with a line feed.
//
// A text is a sequence only when its first line ends with a line feed and its second line is a
// frame as FormatSequence writes it (digits of either case, a carriage return before the line
// feed allowed). Every other text is a pattern file, of which only the first line counts.

// How LOAD of a sequence file ended.
struct SequenceLoad {
    // Ok or OpenFailed with its errno, as LoadPattern reports.
    FileOutcome result;
    // The number (from 1) of a line of a sequence that was not a frame, with why, when reading
    // stopped there; 0 when every line was read.
    std::size_t unreadLine = 0;
    std::string reason;
};

// The text SaveSequence writes.
std::string FormatSequence(const Sequence &sequence);

// Writes FormatSequence(sequence) as the whole file at path through WriteFileReplacing, with its
// results.
FileOutcome SaveSequence(const std::string &path, const Sequence &sequence);

// Decodes text, a whole file, into sequence in place of what it held.
// A sequence gives its frames, the first current, and Loop on when its loop line follows the last
// frame: line 1 is decoded with DecodePatternLine into a dark frame, as the one-frame reader reads
// it whatever its length, and every later line must be a frame (or the loop line, as the last).
// At the first later line that is not, reading stops: the frames before it are kept, and
// unreadLine and reason say which line and why. So do lines past kMaxFrames.
// A pattern file gives one frame: the current frame with the file's first line decoded over it
// by DecodePatternLine, so only the columns the line reaches change; its duration is the one the
// line states after its entries, or the default; Loop is off. Nothing but that line is examined,
// and unreadLine stays 0.
SequenceLoad DecodeSequence(std::string_view text, Sequence &sequence);

// The most of a file that LOAD reads: kMaxFrames + 2 lines (the frames, the loop line, and one
// past them to say it was not read) of kPatternLineLimit bytes each on average.
inline constexpr std::size_t kSequenceTextLimit = (kMaxFrames + 2) * kPatternLineLimit;

// Reads path for LOAD into text with ReadPatternText: at most kMaxFrames + 2 lines and
// kSequenceTextLimit bytes. OpenFailed, with text empty, as ReadPatternText fails.
FileOutcome ReadSequenceText(const std::string &path, std::string &text);

// Reads path with ReadSequenceText and decodes it with DecodeSequence. OpenFailed, with the
// sequence unchanged: the file cannot be opened for reading or is a folder.
SequenceLoad LoadSequence(const std::string &path, Sequence &sequence);

// The sentence that tells the user a line was not read, for a result with unreadLine set.
std::string UnreadLineMessage(const SequenceLoad &load);
