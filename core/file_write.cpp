#include "core/file_write.h"

#include "core/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <deque>
#include <random>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a file is written: its folder, held open, and its name in that folder. Every later step
// works relative to the folder, so a link put on the path meanwhile changes nothing.
struct Place {
    Descriptor folder{-1};
    std::string name;
};

// In a sticky folder that everyone may write (/tmp), anyone can plant a link where the user is
// about to save. Such a link is followed only when it belongs to the user or to the folder's
// owner: the rule of the kernel's protected_symlinks, which a system may have turned off and
// which does not apply to links read by hand.
bool MayFollow(int folder, const struct stat &link) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return false;
    const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == st.st_uid;
}

std::string LinkTarget(int link, std::size_t size) {
    std::string target(std::max<std::size_t>(size, 64), '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2); // the link changed under us; read it again
    }
}

void PushParts(std::string_view path, std::deque<std::string> &parts) {
    std::deque<std::string> front;
    for (std::size_t start = 0; start < path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start)
            front.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    parts.insert(parts.begin(), front.begin(), front.end());
}

int OpenRoot(std::string_view path) {
    return ::open(!path.empty() && path.front() == '/' ? "/" : ".",
                  O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Walks path one name at a time without letting the kernel follow a link (O_NOFOLLOW), and
// follows each link met, in a folder of the path or at its end, by hand, so that MayFollow
// decides every one; a link at the end is followed only with followEnd. The end may not exist yet:
// it is then the new file's name. False, with errno set, when a name cannot be opened, a link may
// not be followed (EACCES) or the links loop (ELOOP), or the path ends in a folder (EISDIR).
bool Resolve(const std::string &path, bool followEnd, Place &place) {
    std::deque<std::string> parts;
    PushParts(path, parts);
    Descriptor folder(OpenRoot(path));
    if (!folder.Valid())
        return false;
    for (int hops = 0; !parts.empty();) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." && !last)
            continue;
        if (last && (part == "." || part == "..")) {
            errno = EISDIR;
            return false;
        }
        Descriptor next(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!next.Valid() || ::fstat(next.Get(), &st) != 0) {
            if (!last || errno != ENOENT)
                return false;
            st.st_mode = 0; // a new file, or a dangling link's target to create
        }
        if (S_ISLNK(st.st_mode) && (followEnd || !last)) {
            if (!MayFollow(folder.Get(), st)) {
                errno = EACCES;
                return false;
            }
            if (++hops > 40) {
                errno = ELOOP;
                return false;
            }
            const std::string target = LinkTarget(next.Get(), static_cast<std::size_t>(st.st_size));
            if (target.empty()) {
                errno = ENOENT;
                return false;
            }
            if (last && target.back() == '/') {
                errno = EISDIR;
                return false;
            }
            PushParts(target, parts);
            if (target.front() == '/' && (folder = Descriptor(OpenRoot(target)), !folder.Valid()))
                return false;
            continue;
        }
        if (last) {
            place.folder = std::move(folder);
            place.name = part;
            return true;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folder = std::move(next);
    }
    errno = EISDIR; // nothing but folders: "/" or "."
    return false;
}

// Root may write a file whatever its mode, so a file without any write bit counts as read-only
// for everyone: that is what marking a file read-only means to the user. Sets errno when it
// refuses.
bool MayReplace(const Place &place, const struct stat &st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        errno = EACCES;
        return false;
    }
    return ::faccessat(place.folder.Get(), place.name.c_str(), W_OK, AT_EACCESS) == 0;
}

FileOutcome Failed(FileResult kind, int error) { return {kind, error != 0 ? error : EIO}; }

// Runs work with SIGPIPE and SIGXFSZ held back, so that a FIFO whose reader goes away and a
// file-size limit fail the call (EPIPE, EFBIG) instead of ending the program. A signal the work
// raised is taken off again; one that was already pending stays.
template <typename Work> bool HoldingSignals(Work work) {
    constexpr int kHeld[] = {SIGPIPE, SIGXFSZ};
    sigset_t held, old, pending;
    sigemptyset(&held);
    for (const int signal : kHeld)
        sigaddset(&held, signal);
    sigpending(&pending);
    pthread_sigmask(SIG_BLOCK, &held, &old);

    const bool ok = work();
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

// Takes the disk space for size bytes from the file's start before a byte is written, so that a
// full disk or quota fails here, while the old content is still whole. False, with errno set,
// when the space is not there.
bool Reserve(int fd, std::size_t size) {
    if (size == 0)
        return true;
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    errno = error;
    return error == 0;
}

std::string TemporaryName(std::mt19937 &random) {
    char name[24];
    std::snprintf(name, sizeof name, ".orvane-%08X.tmp", static_cast<unsigned>(random()));
    return name;
}

// Runs make with fresh temporary names until one is free. Sets name to the one used.
template <typename Make> bool WithFreeName(std::string &name, Make make) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryName(random);
        if (make(name))
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The new content starts as a file of its own in the target's folder, so that the rename is
// atomic. Unnamed (O_TMPFILE) where the file system and /proc allow it, so that a program killed
// while it writes leaves nothing behind; named otherwise, with name set to its name in the folder
// (left empty for an unnamed one). A file that replaces another starts with no access for group
// and others and takes the old mode only once it is ours alone to set. Returns the descriptor, or
// -1.
int CreateNewFile(int folder, bool replacing, std::string &name) {
    const mode_t mode = replacing ? 0600 : 0666;
    name.clear();
    if (::access("/proc/self/fd", X_OK) == 0) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return fd;
    }
    int fd = -1;
    WithFreeName(name, [&](const std::string &candidate) {
        fd = ::openat(folder, candidate.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd >= 0;
    });
    if (fd < 0)
        name.clear();
    return fd;
}

// Gives an unnamed file a temporary name in folder, from which the rename moves it; a named one
// keeps its name.
bool NameNewFile(int fd, int folder, std::string &name) {
    if (!name.empty())
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const bool named = WithFreeName(name, [&](const std::string &candidate) {
        return ::linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0;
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
// replaced, which then first gets the space for the new content (given back when it is not
// there, so the old file stays as it was) and is cut to the new length at the end.
FileOutcome WriteInPlace(const Place &place, std::string_view bytes, bool regular) {
    if (regular && !FitsSizeLimit(bytes.size()))
        return Failed(FileResult::WriteFailed, EFBIG);
    // O_NONBLOCK so that a FIFO without a reader fails at once (ENXIO) instead of hanging.
    // The target is the end of the links followed: one put there since is not followed.
    Descriptor file(::openat(place.folder.Get(), place.name.c_str(),
                             O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.Valid())
        return Failed(FileResult::OpenFailed, errno);
    struct stat old {};
    if (regular && ::fstat(file.Get(), &old) != 0)
        return Failed(FileResult::WriteFailed, errno);
    if (regular && !HoldingSignals([&] { return Reserve(file.Get(), bytes.size()); })) {
        const int error = errno;
        // A reservation that failed part way may have made the file longer.
        [[maybe_unused]] const int cut = ::ftruncate(file.Get(), old.st_size);
        return Failed(FileResult::WriteFailed, error);
    }
    bool ok =
        ClearNonBlocking(file.Get()) && HoldingSignals([&] { return WriteAll(file.Get(), bytes); });
    ok = ok && (!regular || ::ftruncate(file.Get(), static_cast<off_t>(bytes.size())) == 0);
    // Pipes and most devices cannot be synced (EINVAL); what they took is all there is.
    ok = ok && (::fsync(file.Get()) == 0 || errno == EINVAL);
    ok = file.Close() && ok;
    return ok ? FileOutcome{} : Failed(FileResult::WriteFailed, errno);
}

FileOutcome ReplaceRegular(const Place &place, const struct stat *old, std::string_view bytes) {
    const int folder = place.folder.Get();
    std::string name;
    Descriptor file(CreateNewFile(folder, old != nullptr, name));
    if (!file.Valid()) {
        // A file the user may write in a folder the user may not: the only way left is in place.
        if (old != nullptr && (errno == EACCES || errno == EPERM))
            return WriteInPlace(place, bytes, true);
        return Failed(FileResult::OpenFailed, errno);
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
    ok = ok && HoldingSignals([&] {
             return Reserve(file.Get(), bytes.size()) && WriteAll(file.Get(), bytes);
         });
    ok = ok && ::fsync(file.Get()) == 0;
    ok = ok && NameNewFile(file.Get(), folder, name);
    ok = file.Close() && ok;
    ok = ok && ::renameat(folder, name.c_str(), folder, place.name.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        if (!name.empty())
            ::unlinkat(folder, name.c_str(), 0);
        return Failed(FileResult::WriteFailed, error);
    }

    // The rename itself reaches the disk only with the folder's entry.
    Descriptor entry(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entry.Valid() && ::fsync(entry.Get()) != 0 && errno != EINVAL)
        return Failed(FileResult::WriteFailed, errno);
    return {};
}

} // namespace

FileOutcome WriteFileReplacing(const std::string &path, std::string_view bytes) {
    if (path.empty())
        return Failed(FileResult::OpenFailed, ENOENT);
    if (path.back() == '/')
        return Failed(FileResult::OpenFailed, EISDIR);
    Place place;
    if (!Resolve(path, true, place))
        return Failed(FileResult::OpenFailed, errno);

    struct stat st {};
    if (::fstatat(place.folder.Get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return Failed(FileResult::OpenFailed, errno);
        return ReplaceRegular(place, nullptr, bytes);
    }
    if (!MayReplace(place, st))
        return Failed(FileResult::OpenFailed, errno);
    return S_ISREG(st.st_mode) ? ReplaceRegular(place, &st, bytes)
                               : WriteInPlace(place, bytes, false);
}

int PlaceLink(const std::string &path, const std::string &target) {
    Place place;
    if (path.empty() || path.back() == '/')
        return path.empty() ? ENOENT : EISDIR;
    if (!Resolve(path, false, place))
        return errno;
    const int folder = place.folder.Get();
    struct stat st {};
    if (::fstatat(folder, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISLNK(st.st_mode))
        return EEXIST;
    std::string name;
    if (!WithFreeName(name, [&](const std::string &candidate) {
            return ::symlinkat(target.c_str(), folder, candidate.c_str()) == 0;
        }))
        return errno;
    if (::renameat(folder, name.c_str(), folder, place.name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, name.c_str(), 0);
        return error;
    }
    return 0;
}
