#pragma once

#include <filesystem>
#include <string>

// Whole files as bytes, with no translation of line ends.

// The file's bytes; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path &path);

// Makes or replaces the file with exactly bytes. Throws std::runtime_error when the file cannot
// be written, so that a test never goes on over a fixture it does not have.
void WriteFile(const std::filesystem::path &path, const std::string &bytes);

// text, times over: the expected content of a file of repeated entries.
std::string Repeat(const std::string &text, int times);
