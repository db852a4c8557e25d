#pragma once

#include <optional>
#include <string>

// Sets (or, with std::nullopt, removes) one environment variable for the life of the object and
// gives it back as it was, value or absence, when the object goes: so a variable a test sets
// outlives neither a failing check nor an early return.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string> &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    // Changes the value while the object lives; the old one still comes back at the end.
    void Set(const std::optional<std::string> &value) const;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};
