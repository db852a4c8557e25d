/*
 * Makes a unique folder with mkdtemp and removes it recursively when the object is destroyed,
 * after first giving the owner full access to every directory inside.
 */
#include "tests/support/scratch_folder.h"

#include <stdexcept>
#include <system_error>

#include <stdlib.h>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable std::string.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Widening to 0755 lets other users traverse and read the folder.
    fs::permissions(m_path, fs::perms(0755));
}

ScratchFolder::~ScratchFolder() {
    // A test may leave folders it may not write or enter; give them back before removing.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(m_path, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // The permissions are added before increment descends into the directory, so one without
        // owner access can still be entered. Symlinks are skipped so their targets are left alone.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(m_path, ignored);
}
