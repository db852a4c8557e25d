#include "core/file_write.h"

#include "core/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// In a sticky folder that everyone may write (/tmp), anyone can plant a link where the user is
// about to save. Such a link is followed only when it belongs to the user or to the folder's
// owner: the rule of the kernel's protected_symlinks, which does not apply to links read here.
bool MayFollow(const std::string &link, const struct stat &st) {
    struct stat folder {};
    if (::stat(FolderOf(link).c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || st.st_uid == ::geteuid() || st.st_uid == folder.st_uid;
}

// Follows the symbolic links that end path, so that the file they name is replaced and the link
// stays. False, with errno set, when a link cannot be read, may not be followed (MayFollow) or the
// chain loops.
bool FollowLinks(std::string &path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT; // a new file, or a dangling link's target to create
        if (!S_ISLNK(st.st_mode))
            return true;
        if (!MayFollow(path, st)) {
            errno = EACCES;
            return false;
        }
        std::string target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 64)), '\0');
        for (;;) {
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length < 0)
                return false;
            if (static_cast<std::size_t>(length) < target.size()) {
                target.resize(static_cast<std::size_t>(length));
                break;
            }
            target.resize(target.size() * 2); // the link changed under us; read it again
        }
        if (target.empty()) {
            errno = ENOENT;
            return false;
        }
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    errno = ELOOP;
    return false;
}

// Root may write a file whatever its mode, so a file without any write bit counts as read-only
// for everyone: that is what marking a file read-only means to the user. Sets errno when it
// refuses.
bool MayReplace(const std::string &path, const struct stat &st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FileOutcome Failed(WriteResult kind, int error) { return {kind, error != 0 ? error : EIO}; }

// Runs write with SIGPIPE and SIGXFSZ held back, so that a FIFO whose reader goes away and a
// file-size limit fail the write (EPIPE, EFBIG) instead of ending the program. A signal the write
// raised is taken off again; one that was already pending stays.
bool WriteHoldingSignals(int fd, std::string_view bytes) {
    constexpr int kHeld[] = {SIGPIPE, SIGXFSZ};
    sigset_t held, old, pending;
    sigemptyset(&held);
    for (const int signal : kHeld)
        sigaddset(&held, signal);
    sigpending(&pending);
    pthread_sigmask(SIG_BLOCK, &held, &old);

    const bool ok = WriteAll(fd, bytes);
    const int error = errno;
    for (const int signal : kHeld) {
        if (sigismember(&pending, signal) == 1)
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec now{};
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return ok;
}

std::string TemporaryName(const std::string &folder, std::mt19937 &random) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", static_cast<unsigned>(random()));
    return folder + "/.orvane-" + suffix + ".tmp";
}

// Runs make with fresh temporary names in folder until one is free. Sets name to the one used.
template <typename Make>
bool WithFreeName(const std::string &folder, std::string &name, Make make) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(folder, random);
        if (make(name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The new content starts as a file of its own in the target's folder, so that the rename is
// atomic. Unnamed (O_TMPFILE) where the file system and /proc allow it, so that a program killed
// while it writes leaves nothing behind; named otherwise, with name set to its path (left empty
// for an unnamed one). A file that replaces another starts with no access for group and others
// and takes the old mode only once it is ours alone to set. Returns the descriptor, or -1.
int CreateNewFile(const std::string &folder, bool replacing, std::string &name) {
    const mode_t mode = replacing ? 0600 : 0666;
    name.clear();
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    int fd = -1;
    WithFreeName(folder, name, [&](const std::string &candidate) {
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        return fd >= 0;
    });
    if (fd < 0)
        name.clear();
    return fd;
}

// Gives an unnamed file a temporary name in folder, from which the rename moves it; a named one
// keeps its name.
bool NameNewFile(int fd, const std::string &folder, std::string &name) {
    if (!name.empty())
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool named = WithFreeName(folder, name, [&](const std::string &candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) ==
               0;
    });
    if (!named)
        name.clear();
    return named;
}

// A file-size limit below the content would cut an in-place write short, after the old bytes
// are gone; so it is refused before anything is written.
bool FitsSizeLimit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

// Writes over the old content: for a device or a FIFO, and for a regular file that cannot be
// replaced, which is then cut to the new length.
FileOutcome WriteInPlace(const std::string &target, std::string_view bytes, bool regular) {
    if (regular && !FitsSizeLimit(bytes.size()))
        return Failed(WriteResult::WriteFailed, EFBIG);
    // O_NONBLOCK so that a FIFO without a reader fails at once (ENXIO) instead of hanging.
    // The target is the end of the links followed: one put there since is not followed.
    Descriptor file(
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid())
        return Failed(WriteResult::OpenFailed, errno);
    bool ok = ClearNonBlocking(file.Get()) && WriteHoldingSignals(file.Get(), bytes);
    ok = ok && (!regular || ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) == 0);
    // Pipes and most devices cannot be synced (EINVAL); what they took is all there is.
    ok = ok && (::fsync(file.Get()) == 0 || errno == EINVAL);
    ok = file.Close() && ok;
    return ok ? FileOutcome{} : Failed(WriteResult::WriteFailed, errno);
}

FileOutcome ReplaceRegular(const std::string &target, const struct stat *old,
                           std::string_view bytes) {
    const std::string folder = FolderOf(target);
    std::string name;
    Descriptor file(CreateNewFile(folder, old != nullptr, name));
    if (!file.Valid()) {
        // A file the user may write in a folder the user may not: the only way left is in place.
        if (old != nullptr && (errno == EACCES || errno == EPERM))
            return WriteInPlace(target, bytes, true);
        return Failed(WriteResult::OpenFailed, errno);
    }

    bool ok = true;
    if (old != nullptr) {
        // Keep the owner where the system lets us (root editing another user's file); a user who
        // could write someone else's file cannot give the new one away, as with any editor.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            [[maybe_unused]] const int kept = ::fchown(file.Get(), old->st_uid, old->st_gid);
        }
        // After the chown, which may clear set-id bits.
        ok = ::fchmod(file.Get(), old->st_mode & 07777) == 0;
    }
    ok = ok && WriteHoldingSignals(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    ok = ok && NameNewFile(file.Get(), folder, name);
    ok = file.Close() && ok;
    ok = ok && ::rename(name.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        if (!name.empty())
            ::unlink(name.c_str());
        return Failed(WriteResult::WriteFailed, error);
    }

    // The rename itself reaches the disk only with the folder's entry.
    Descriptor entry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entry.Valid() && ::fsync(entry.Get()) != 0 && errno != EINVAL)
        return Failed(WriteResult::WriteFailed, errno);
    return {};
}

} // namespace

FileOutcome WriteFileReplacing(const std::string &path, std::string_view bytes) {
    std::string target = path;
    if (target.empty())
        return Failed(WriteResult::OpenFailed, ENOENT);
    if (target.back() == '/')
        return Failed(WriteResult::OpenFailed, EISDIR);
    if (!FollowLinks(target))
        return Failed(WriteResult::OpenFailed, errno);
    if (target.back() == '/')
        return Failed(WriteResult::OpenFailed, EISDIR);

    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Failed(WriteResult::OpenFailed, errno);
        return ReplaceRegular(target, nullptr, bytes);
    }
    if (!MayReplace(target, st))
        return Failed(WriteResult::OpenFailed, errno);
    return S_ISREG(st.st_mode) ? ReplaceRegular(target, &st, bytes)
                               : WriteInPlace(target, bytes, false);
}
