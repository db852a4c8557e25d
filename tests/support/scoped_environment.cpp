/*
 * Sets or removes one variable with setenv or unsetenv, and restores in the destructor what getenv
 * found at construction.
 */
#include "tests/support/scoped_environment.h"

#include <cstdlib>
#include <utility>

namespace {
void Put(const std::string &name, const std::optional<std::string> &value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
} // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string> &value)
    : m_name(std::move(name)) {
    // A null from getenv leaves m_old empty, so the destructor unsets the variable; an empty
    // string is a value and is set back.
    if (const char *old = std::getenv(m_name.c_str()))
        m_old = old;
    Put(m_name, value);
}

ScopedEnvironment::~ScopedEnvironment() { Put(m_name, m_old); }

void ScopedEnvironment::Set(const std::optional<std::string> &value) const { Put(m_name, value); }
