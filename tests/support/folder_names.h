#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Every name in a folder, sorted, so a test sees a temporary file left behind.
inline std::vector<std::string> NamesIn(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
