#include "core/file_write.h"

#include "core/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO; // took nothing, with no reason of its own
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string FolderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows the symbolic links that end path, so that the file they name is replaced and the link
// stays. False when a link cannot be read or the chain loops.
// Sets errno when it fails.
bool FollowLinks(std::string &path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT; // a new file, or a dangling link's target to create
        if (!S_ISLNK(st.st_mode))
            return true;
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

// Creates a new, empty file in folder with mode 0666 less the umask. Sets name to its path.
Descriptor CreateTemporary(const std::string &folder, std::string &name) {
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08X", static_cast<unsigned>(random()));
        name = folder + "/.orvane-" + suffix + ".tmp";
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return Descriptor(fd);
    }
    return Descriptor(-1);
}

FileOutcome ReplaceRegular(const std::string &target, const struct stat *old,
                           std::string_view bytes) {
    std::string temporary;
    Descriptor file = CreateTemporary(FolderOf(target), temporary);
    if (!file.Valid())
        return Failed(WriteResult::OpenFailed, errno);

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
    ok = ok && WriteAll(file.Get(), bytes) && ::fsync(file.Get()) == 0;
    ok = file.Close() && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Failed(WriteResult::WriteFailed, error);
    }

    // The rename itself reaches the disk only with the folder's entry.
    Descriptor folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid() && ::fsync(folder.Get()) != 0 && errno != EINVAL)
        return Failed(WriteResult::WriteFailed, errno);
    return {};
}

// Writes with SIGPIPE held back, so that a FIFO whose reader goes away fails the write with EPIPE
// instead of ending the program.
bool WriteAllNoSigpipe(int fd, std::string_view bytes) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe, &old);

    const bool ok = WriteAll(fd, bytes);
    const int error = errno;
    if (!ok && errno == EPIPE && !wasPending) {
        const timespec now{};
        while (sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return ok;
}

FileOutcome WriteInPlace(const std::string &target, std::string_view bytes) {
    // O_NONBLOCK so that a FIFO without a reader fails at once (ENXIO) instead of hanging.
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.Valid())
        return Failed(WriteResult::OpenFailed, errno);
    bool ok = ClearNonBlocking(file.Get()) && WriteAllNoSigpipe(file.Get(), bytes);
    // Pipes and most devices cannot be synced (EINVAL); what they took is all there is.
    ok = ok && (::fsync(file.Get()) == 0 || errno == EINVAL);
    ok = file.Close() && ok;
    return ok ? FileOutcome{} : Failed(WriteResult::WriteFailed, errno);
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
    return S_ISREG(st.st_mode) ? ReplaceRegular(target, &st, bytes) : WriteInPlace(target, bytes);
}
