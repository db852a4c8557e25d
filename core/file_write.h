#pragma once

#include <string>
#include <string_view>

// How a write of a whole file ended.
enum class WriteResult {
    Ok,
    // Nothing was opened: the target is read-only, a folder, in a folder that cannot be written,
    // or unreachable. No file was created or changed.
    OpenFailed,
    // The file was opened but the bytes did not reach the disk. A file that was to be replaced is
    // left as it was, and no temporary file remains; the one exception is a failed sync of the
    // folder after the rename, when the new file may already stand in place.
    WriteFailed,
};

// How a whole-file write or read ended, with the errno of the call that failed (0 for Ok), so that
// a report can give the system's reason. It converts to its WriteResult, so a caller that needs
// only the kind of ending compares it as it is.
struct FileOutcome {
    WriteResult result = WriteResult::Ok;
    int error = 0;

    operator WriteResult() const { return result; }
};

// Writes bytes as the whole content of path (a byte string, UTF-8 from the window; no length
// limit of its own). A regular file is never written in place: the bytes go to a new file in the
// same folder, which is synced and then renamed over the target, so the target is either the old
// file or the whole new one. A replaced file keeps its permission bits (and, where allowed, its
// owner); a new one gets 0666 less the umask. A symbolic link is followed and the file it names
// is replaced; the link stays. A target that exists but is not a regular file (a device, a FIFO)
// is written in place.
// OpenFailed: the target is read-only (no write bit for anyone, which counts even for root, or not
// writable by this process), the folder cannot be written, the path is empty, names a folder or
// ends in '/', or a FIFO has no reader. WriteFailed: any later write, sync, close or rename
// failed. The outcome's error is the errno of the call that failed; a refusal that no call made
// gives its own: ENOENT for an empty path, EISDIR for a trailing '/', EACCES for a file without
// write bits, ELOOP for a link chain that loops, EIO for a write that took nothing.
FileOutcome WriteFileReplacing(const std::string &path, std::string_view bytes);
