#pragma once

#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

extern char** environ;

// The loopback fake server (tests/net/fake_server.py) run for one test: routes set from a JSON table (and
// changeable at any time), every request's line and headers readable from its log. With Tls::Yes it
// speaks HTTPS with a certificate from a CA made for it; `ca_file()` is that CA.
namespace velk::test {

class FakeServer {
public:
    enum class Tls { No, Yes };

    explicit FakeServer(Tls tls = Tls::No)
        : m_tls(tls)
    {
        set_routes(nlohmann::json::object());
        std::vector<std::string> args { "python3", VELK_SOURCE_DIR "/tests/net/fake_server.py", "--routes",
            (m_folder / "routes.json").string(), "--log", (m_folder / "log.jsonl").string(), "--port-file",
            (m_folder / "port").string() };
        if (tls == Tls::Yes)
            args.insert(args.end(), { "--tls", m_folder.path().string() });
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (::posix_spawnp(&m_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("could not start the fake server");
        // Making the CA and certificate takes openssl seconds on a busy machine: wait up to 30 s.
        for (int i = 0; i < 1500 && !std::filesystem::exists(m_folder / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!std::filesystem::exists(m_folder / "port"))
            throw std::runtime_error("the fake server did not start");
        m_port = std::stoi(read_text(m_folder / "port"));
    }
    ~FakeServer()
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    FakeServer(FakeServer const&) = delete;
    FakeServer& operator=(FakeServer const&) = delete;

    // Replaces the route table: request target -> route (see fake_server.py).
    void set_routes(nlohmann::json const& routes) const
    {
        write_text(m_folder / "routes.json.tmp", routes.dump());
        std::filesystem::rename(m_folder / "routes.json.tmp", m_folder / "routes.json");
    }

    int port() const { return m_port; }
    // The server's address for `target`, which starts with "/".
    std::string url(std::string_view target = "/") const
    {
        return fmt::format("{}://127.0.0.1:{}{}", m_tls == Tls::Yes ? "https" : "http", m_port, target);
    }
    std::filesystem::path ca_file() const { return m_folder / "ca.pem"; }

    // Every request so far, oldest first: {"line": "GET /x HTTP/1.1", "headers": [[name, value], ...]}.
    std::vector<nlohmann::json> requests() const
    {
        std::vector<nlohmann::json> out;
        std::istringstream lines(read_text(m_folder / "log.jsonl"));
        for (std::string line; std::getline(lines, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // The value of the named header (letter case ignored) in a logged request, when it was sent.
    static std::optional<std::string> header(nlohmann::json const& request, std::string_view name)
    {
        for (auto const& pair : request.at("headers")) {
            auto const key = pair.at(0).get<std::string>();
            if (std::ranges::equal(key, name, [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return pair.at(1).get<std::string>();
        }
        return std::nullopt;
    }

private:
    Tls m_tls;
    TempFolder m_folder;
    pid_t m_pid { 0 };
    int m_port { 0 };
};

// Keeps the loopback requests of a test off any proxy the environment names, for the test's lifetime.
class LoopbackDirect {
    ScopedEnv m_lower { "no_proxy", "127.0.0.1,localhost" };
    ScopedEnv m_upper { "NO_PROXY", "127.0.0.1,localhost" };
};

// A loopback port that refuses connections for the object's lifetime: bound, so no other test can take
// it, but never listening.
class ClosedPort {
public:
    ClosedPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("could not reserve a loopback port");
        m_port = ntohs(address.sin_port);
    }
    ~ClosedPort() { ::close(m_fd); }
    ClosedPort(ClosedPort const&) = delete;
    ClosedPort& operator=(ClosedPort const&) = delete;

    int port() const { return m_port; }

private:
    int m_fd;
    int m_port { 0 };
};

}
