#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace velk::test {

// Replaces an environment variable (or removes it, for a null value) for one test.
class ScopedEnv {
public:
    ScopedEnv(char const* name, char const* value)
        : m_name(name)
    {
        if (auto const* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnv() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

private:
    char const* m_name;
    std::optional<std::string> m_old;
};

}
