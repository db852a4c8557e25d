/*
 * Reads and writes whole files in binary mode, and repeats a text.
 */
#include "tests/support/file_bytes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that failed to open leaves the stream empty, giving "".
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes an error on the final flush count as a failure.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string Repeat(const std::string &text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}
