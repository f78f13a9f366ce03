#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

// A real temporary folder for one test, removed afterwards (read-only entries included), and an app data
// folder inside it through XDG_DATA_HOME.
namespace velk::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
        m_path = std::filesystem::canonical(::mkdtemp(pattern.data()));
    }
    ~TempFolder()
    {
        std::error_code error;
        // Give write permission back first, so read-only folders made by a test can be emptied.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(m_path, error)) {
            if (!entry.is_symlink(error))
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                    std::filesystem::perm_options::add, error);
        }
        std::filesystem::remove_all(m_path, error);
    }
    TempFolder(TempFolder const&) = delete;
    TempFolder& operator=(TempFolder const&) = delete;

    std::filesystem::path const& path() const { return m_path; }
    std::filesystem::path operator/(std::filesystem::path const& rel) const { return m_path / rel; }

private:
    std::filesystem::path m_path;
};

// Points XDG_DATA_HOME at a fresh temporary folder for the test's lifetime.
class AppDataHome {
public:
    AppDataHome()
    {
        if (auto const* old = std::getenv("XDG_DATA_HOME"))
            m_old = old;
        ::setenv("XDG_DATA_HOME", m_home.path().c_str(), 1);
    }
    ~AppDataHome()
    {
        if (m_old)
            ::setenv("XDG_DATA_HOME", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::path folder() const { return m_home / "dev.velk.Velk"; }

private:
    TempFolder m_home;
    std::optional<std::string> m_old;
};

inline void write_text(std::filesystem::path const& file, std::string_view text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string read_text(std::filesystem::path const& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

}
