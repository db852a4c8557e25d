#pragma once

#include <string>
#include <string_view>

// How a write or read of a whole file ended; a read ends Ok or OpenFailed.
enum class FileResult {
    Ok,
    // Nothing was opened: the target is read-only, a folder, in a folder that cannot be written,
    // or unreachable. No file was created or changed.
    OpenFailed,
    // The file was opened but the bytes did not reach the disk. A file that was to be replaced is
    // left as it was, and no temporary file remains; the exceptions are a failed sync of the
    // folder after the rename, when the new file may already stand in place, and a file written
    // in place whose disk failed after its space was reserved, whose old bytes may then be
    // partly overwritten.
    WriteFailed,
};

// How a whole-file write or read ended, with the errno of the call that failed (0 for Ok), so that
// a report can give the system's reason. It converts to its FileResult, so a caller that needs
// only the kind of ending compares it as it is.
struct FileOutcome {
    FileResult result = FileResult::Ok;
    int error = 0;

    operator FileResult() const { return result; }
};

// Writes bytes as the whole content of path (a byte string, UTF-8 from the window; no length
// limit of its own). A regular file is replaced, not written in place: the bytes go to a new file
// in the same folder, unnamed (O_TMPFILE) where the file system allows it, which is synced and
// then renamed over the target, so the target is either the old file or the whole new one, and a
// process killed while it writes leaves nothing behind. The new file replacing an old one starts
// with no access for group and others and then takes the old file's permission bits (and, where
// allowed, its owner); a new one gets 0666 less the umask. The disk space for the bytes is
// reserved before any is written, so a full disk or quota fails the write before anything
// changes. Symbolic links are followed wherever they stand in path (a folder of it or its end),
// and the file the last one names is replaced; the links stay. A link that stands in a sticky
// folder everyone may write (/tmp) is followed only when it belongs to this user or to the
// folder's owner, whatever the system's own rule for such links. A target that exists but is not
// a regular file (a device, a FIFO), and a regular file that this user may write in a folder this
// user may not, are written in place (the latter then cut to the new length; its old content
// stays whole when the space for the new one is not there). SIGPIPE and SIGXFSZ raised by the
// writes are held back and taken off: a closed FIFO and a file-size limit fail the write instead
// of ending the program.
// OpenFailed: the target is read-only (no write bit for anyone, which counts even for root, or not
// writable by this process), the folder cannot be written and the target does not exist, the
// path is empty, names a folder or ends in '/', a link may not be followed, or a FIFO has no
// reader. WriteFailed: the space could not be reserved (ENOSPC, EDQUOT), any later write, sync,
// close or rename failed, or a file-size limit is below the new content's size. The outcome's error
// is the errno of the call that failed; a refusal that no call made gives its own: ENOENT for an
// empty path, EISDIR for a trailing '/', EACCES for a file without write bits or a link that may
// not be followed, ELOOP for a link chain that loops, EFBIG for a file-size limit, EIO for a write
// that took nothing.
FileOutcome WriteFileReplacing(const std::string &path, std::string_view bytes);

// Makes path a symbolic link to target, replacing a link already there but never any other file,
// through a rename, so that path never stands empty. The folders on the path are reached as
// WriteFileReplacing reaches them, under the same rule for links in shared sticky folders; a link
// at the end is the one replaced, not followed. 0, or the errno of the call that failed: EEXIST
// when something other than a link stands at path.
int PlaceLink(const std::string &path, const std::string &target);
