/*
 * Saves a frame's column codes as one line of "0x%02X," entries and loads such a line back into a
 * frame. SavePattern formats with FormatPattern and hands the text to WriteFileReplacing.
 * LoadPattern reads at most one line with ReadPatternText and decodes only after a successful
 * read, so a failed open leaves the frame as it was. DecodePatternLine finds digits at fixed
 * offsets, so it depends on the five-byte stride that FormatPattern writes.
 */
#include "core/pattern_file.h"

#include "core/descriptor.h"
#include "core/hex_digit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FormatPattern(const DotMatrixFrame &frame) {
    std::string text;
    // Each entry "0xHH," is five characters, so reserving room for all kColumnCodes entries avoids
    // any reallocation.
    text.reserve(5 * kColumnCodes);
    for (const ColumnCode code : frame.EncodeAll()) {
        // Five characters plus snprintf's terminating NUL need six bytes; a smaller buffer would
        // lose the comma.
        char entry[6];
        std::snprintf(entry, sizeof entry, "0x%02X,", static_cast<unsigned>(code));
        text += entry;
    }
    return text;
}

FileOutcome SavePattern(const std::string &path, const DotMatrixFrame &frame) {
    return WriteFileReplacing(path, FormatPattern(frame));
}

FileOutcome LoadPattern(const std::string &path, DotMatrixFrame &frame) {
    std::string line;
    // Passing lines = 1 stops reading after the first line feed, and the limit keeps a large file
    // from being read whole.
    const FileOutcome read = ReadPatternText(path, 1, kPatternLineLimit, line);
    if (read != FileResult::Ok)
        return read;
    // The returned entry count is ignored, so any line, however short, gives Ok.
    DecodePatternLine(line, frame);
    return {};
}

FileOutcome ReadPatternText(const std::string &path, std::size_t lines, std::size_t limit,
                            std::string &text) {
    text.clear();
    // Non-blocking, so that a FIFO without a writer reads as empty instead of hanging, and so that
    // a FIFO or terminal that never ends its line cannot hold the reader past kFirstLineWait.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (!file.Valid() || ::fstat(file.Get(), &st) != 0)
        return {FileResult::OpenFailed, errno};
    if (S_ISDIR(st.st_mode))
        return {FileResult::OpenFailed, EISDIR};

    // The deadline is fixed once, so all waits across several partial reads share one
    // kFirstLineWait in total.
    const auto deadline = std::chrono::steady_clock::now() + kFirstLineWait;
    char chunk[kPatternLineLimit];
    std::size_t feeds = 0;
    while (text.size() < limit && feeds < lines) {
        // Asks only for what keeps text within limit: with limit 998 and 990 bytes already read,
        // it asks for 8.
        const ssize_t got = ::read(file.Get(), chunk, std::min(sizeof chunk, limit - text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        // O_NONBLOCK makes an empty FIFO or terminal return EAGAIN; poll then waits out the
        // remaining time, and a timeout or an expired deadline ends the text with what has come.
        if (got < 0 && errno == EAGAIN) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd watch{file.Get(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) == 0)
                break;
            continue;
        }
        // Zero is the end of the file, and any other read error ends the text the same way.
        if (got <= 0)
            break;
        std::string_view part(chunk, static_cast<std::size_t>(got));
        for (std::size_t i = 0; i < part.size(); ++i) {
            // Line feeds are counted across chunks; at the lines-th one the chunk is cut just
            // after it, dropping the bytes that follow.
            if (part[i] == '\n' && ++feeds == lines) {
                part = part.substr(0, i + 1);
                break;
            }
        }
        text += part;
    }
    file.Close();
    return {};
}

std::string_view FirstPatternLine(std::string_view text) {
    // The text is clipped to kPatternLineLimit first, so a line feed past that point is never
    // found.
    const std::string_view line = text.substr(0, std::min(text.size(), kPatternLineLimit));
    const auto feed = line.find('\n');
    return feed == std::string_view::npos ? line : line.substr(0, feed + 1);
}

int DecodePatternLine(std::string_view text, DotMatrixFrame &frame) {
    const std::string_view line = FirstPatternLine(text);

    int entries = 0;
    // p starts at 2 to skip "0x" and advances 5 per entry, so entry 3 reads bytes 17 and 18.
    for (std::size_t p = 2; entries < kColumnCodes && p < line.size() && line[p] != '\0'; p += 5) {
        // A byte that is no digit counts as 0, so a hand-edited line still loads what it can.
        const int high = std::max(HexDigitValue(line[p]), 0);
        // A second digit past the line's end counts as 0, so a line ending in "0xA" gives 0xA0.
        const int low = p + 1 < line.size() ? std::max(HexDigitValue(line[p + 1]), 0) : 0;
        // The entry index is split by kColumns into the two coordinates that DecodeColumn takes.
        frame.DecodeColumn(entries / kColumns, entries % kColumns,
                           static_cast<ColumnCode>(high * 16 + low));
        ++entries;
    }
    return entries;
}
