#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/stat.h>

// Test helpers shared by every test program:
//   TempFolder   a fresh real folder for one test, removed afterwards (read-only entries included);
//   AppDataHome  XDG_DATA_HOME pointed at a fresh TempFolder for the test's lifetime;
//   write_text / read_text  whole-file helpers (write_text creates missing parent folders, read_text never throws);
//   stat_of / mode_of  an entry's own status and permission bits.
namespace velk::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velk-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        m_path = std::filesystem::canonical(pattern);
    }
    ~TempFolder()
    {
        std::error_code error;
        // Give write and search permission back first, so read-only folders made by a test can be emptied.
        auto const writable = [&](std::filesystem::path const& path) {
            std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                error);
        };
        writable(m_path);
        for (std::filesystem::recursive_directory_iterator it(m_path, error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_symlink(error))
                writable(it->path());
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

// Points XDG_DATA_HOME at a fresh temporary folder for the object's lifetime, restoring the old value after.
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
    AppDataHome(AppDataHome const&) = delete;
    AppDataHome& operator=(AppDataHome const&) = delete;

    // The XDG_DATA_HOME folder itself.
    std::filesystem::path const& path() const { return m_home.path(); }
    // The app's own data folder inside it.
    std::filesystem::path folder() const { return m_home / "dev.velk.Velk"; }

private:
    TempFolder m_home;
    std::optional<std::string> m_old;
};

inline void write_text(std::filesystem::path const& file, std::string_view text)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The whole file; what could be read when reading fails part way, as a /proc file does once its process has gone.
inline std::string read_text(std::filesystem::path const& file)
{
    std::string text;
    std::ifstream in(file, std::ios::binary);
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (std::ios_base::failure const&) {
    }
    return text;
}

// The entry's own status; a link is not followed. All zero when there is nothing there.
inline struct stat stat_of(std::filesystem::path const& path)
{
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info;
}

// The entry's permission bits, setuid, setgid and sticky included.
inline mode_t mode_of(std::filesystem::path const& path)
{
    return stat_of(path).st_mode & 07777;
}

}
