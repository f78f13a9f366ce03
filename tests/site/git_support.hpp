#pragma once

#include "net/fake_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <array>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Real repositories for the git commands: a bare repository as the remote, the site as one clone and
// "another computer" as a second clone, all in one temporary folder. git reads only the test's own
// configuration (HOME and GIT_CONFIG_GLOBAL point into the folder), never the user's.
namespace velk::test {

// A socket listening on a free loopback port, and the port; the caller closes it.
inline std::pair<int, int> listen_on_loopback()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("could not listen on a loopback port");
    return { fd, ntohs(address.sin_port) };
}

// A TCP port that takes connections into its queue and never answers them.
class SilentListener {
public:
    SilentListener() { std::tie(m_fd, m_port) = listen_on_loopback(); }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(SilentListener const&) = delete;
    SilentListener& operator=(SilentListener const&) = delete;

    int port() const { return m_port; }
    std::string url(std::string const& path = "/hung.git") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_fd { -1 };
    int m_port { 0 };
};

// An HTTP remote that asks every request for a password.
class PasswordServer {
public:
    PasswordServer()
    {
        std::tie(m_fd, m_port) = listen_on_loopback();
        m_thread = std::thread([this] { serve(); });
    }
    ~PasswordServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    PasswordServer(PasswordServer const&) = delete;
    PasswordServer& operator=(PasswordServer const&) = delete;

    int port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting { m_fd, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            char request[4096];
            [[maybe_unused]] auto got = ::read(client, request, sizeof request);
            std::string_view answer = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"git\"\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n";
            [[maybe_unused]] auto sent = ::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }

    int m_fd { -1 };
    int m_port { 0 };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The processes whose command line mentions `needle`, this test's own excepted.
inline std::vector<std::string> processes_mentioning(std::string const& needle)
{
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::directory_iterator("/proc")) {
        auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || name == std::to_string(::getpid()))
            continue;
        // A process ending while it is read leaves an empty command line.
        auto cmdline = read_text(entry.path() / "cmdline");
        std::ranges::replace(cmdline, '\0', ' ');
        if (cmdline.find(needle) != std::string::npos)
            found.push_back(name + ": " + cmdline);
    }
    return found;
}

// Runs a shell command in `dir` and gives what it printed (both streams); fails the test when it fails.
inline std::string sh(std::filesystem::path const& dir, std::string const& command)
{
    std::string full = "cd '" + dir.string() + "' && { " + command + " ; } 2>&1";
    std::string output;
    FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "popen failed";
        return output;
    }
    std::array<char, 4096> buffer;
    while (auto got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), got);
    int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command << "\n" << output;
    return output;
}

// An executable shell script at `path` that runs `command`.
inline void write_script(std::filesystem::path const& path, std::string const& command)
{
    write_text(path, "#!/bin/sh\n" + command + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The output without its trailing line feed: for one-line answers such as a commit id.
inline std::string sh_line(std::filesystem::path const& dir, std::string const& command)
{
    auto output = sh(dir, command);
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

class GitRepos : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(home);
        write_text(home / ".gitconfig",
            "[user]\n\tname = Global Should Not Be Used\n[init]\n\tdefaultBranch = main\n[advice]\n\tdetachedHead = false\n");
        sh(temp.path(), "git init -q --bare -b main remote.git");
    }
    void TearDown() override { vault::clear_scope(); }

    // A repository at `dir` with one commit of `files` (path, text), pushed to the remote as main, its
    // upstream; `dir` becomes the open project when `open` is set.
    void make_repo(std::filesystem::path const& dir, std::vector<std::pair<std::string, std::string>> const& files)
    {
        std::filesystem::create_directories(dir);
        sh(dir, "git init -q -b main && git config user.name Site && git config user.email site@example.com");
        for (auto const& [path, text] : files)
            write_text(dir / path, text);
        sh(dir, "git add -A && git commit -qm start && git remote add origin '" + remote.string()
                + "' && git push -q -u origin main");
    }

    // A second clone standing for another computer that pushes its own commits.
    std::filesystem::path other_computer()
    {
        auto other = temp / "other";
        if (!std::filesystem::exists(other))
            sh(temp.path(), "git clone -q remote.git other && cd other && git config user.name Other && "
                            "git config user.email other@example.com");
        return other;
    }

    // Commits `text` to `path` on the other computer and pushes it.
    void push_from_other(std::string const& path, std::string const& text, std::string const& message = "other")
    {
        auto other = other_computer();
        sh(other, "git pull -q --rebase");
        write_text(other / path, text);
        sh(other, "git add -A && git commit -qm '" + message + "' && git push -q");
    }

    static void open_project(std::filesystem::path const& folder)
    {
        vault::set_scope(vault::VaultScope { std::filesystem::canonical(folder), std::nullopt });
    }

    TempFolder temp;
    std::filesystem::path home = temp / "home";
    std::filesystem::path remote = temp / "remote.git";
    std::string home_text = home.string();
    std::string config_text = (home / ".gitconfig").string();
    ScopedEnv home_env { "HOME", home_text.c_str() };
    ScopedEnv config_env { "GIT_CONFIG_GLOBAL", config_text.c_str() };
    ScopedEnv no_system { "GIT_CONFIG_NOSYSTEM", "1" };
    // The answers about a repository's own programs are kept in the preferences: the test's own.
    std::string data_text = (temp / "data").string();
    ScopedEnv data_home { "XDG_DATA_HOME", data_text.c_str() };
    // The http remotes of the tests are on the loopback and must not go through a proxy.
    LoopbackDirect direct;
};

}
