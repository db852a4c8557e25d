#pragma once

#include <filesystem>
#include <string>

// A fresh folder of the test's own under the system's temporary folder, removed with everything
// in it when the object goes, even where the test made parts of it unwritable. Others may
// traverse it, so that a child running as an unprivileged user reaches the files a test
// prepares. Throws std::runtime_error when no folder can be made.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    const std::filesystem::path &Path() const { return m_path; }
    // The path of name inside the folder.
    std::string operator/(const std::string &name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
