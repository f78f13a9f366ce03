#pragma once

#include "net/fake_server.hpp"
#include "theme_update/theme.hpp"

#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <string_view>

// One HTTPS fake server standing in for both GitHub and the release host of the built-in themes, trusted
// through the test CA, for the length of one test.
namespace velk::test {

struct ReleaseServices {
    FakeServer server { FakeServer::Tls::Yes };
    ScopedEnv ca { "VELK_TEST_CA_FILE", server.ca_file().c_str() };
    ScopedEnv github { "VELK_TEST_GITHUB_API", server.url("").c_str() };
    ScopedEnv host { "VELK_TEST_RELEASE_HOST", fmt::format("127.0.0.1:{}", server.port()).c_str() };
    LoopbackDirect direct;
};

// A built-in theme as a site on `version` would carry it.
inline theme_update::Theme builtin_theme(std::string_view id, std::string version = "0.0.0")
{
    for (auto const& row : theme_update::builtin_themes()) {
        if (row.id == id) {
            auto theme = theme_update::theme_from_builtin(row, "/nonexistent", nullptr, "choice", {});
            theme.version = std::move(version);
            return theme;
        }
    }
    throw std::logic_error("no such built-in theme");
}

}
