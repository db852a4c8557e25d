#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char *kName = "ORVANE_SCOPED_TEST";

std::optional<std::string> Now() {
    const char *value = std::getenv(kName);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Whatever the variable was before, value or absence (an empty value is not an absence), it is
// that again once the scope ends, after a value, a removal or a change in between.
TEST(ScopedEnvironment, GivesBackTheValueOrTheAbsenceItFound) {
    const std::optional<std::string> befores[] = {std::nullopt, "", "old"};
    const std::optional<std::string> values[] = {std::nullopt, "", "new"};
    for (const auto &before : befores)
        for (const auto &value : values) {
            SCOPED_TRACE(before.value_or("(unset)") + " -> " + value.value_or("(unset)"));
            if (before)
                ::setenv(kName, before->c_str(), 1);
            else
                ::unsetenv(kName);
            {
                const ScopedEnvironment scoped(kName, value);
                EXPECT_EQ(Now(), value);
                scoped.Set("changed");
                EXPECT_EQ(Now(), std::optional<std::string>("changed"));
                scoped.Set(value);
            }
            EXPECT_EQ(Now(), before);
        }
    ::unsetenv(kName);
}

} // namespace
