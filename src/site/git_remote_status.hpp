#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace velk::site {

// How the current branch stands against its upstream.
struct RemoteStatus {
    // Empty when HEAD is detached.
    std::string branch;
    // "origin/main"; empty without an upstream.
    std::string upstream;
    std::int64_t ahead { 0 };
    std::int64_t behind { 0 };
    // A fetch ran in this call and succeeded.
    bool fetched { false };
};

void to_json(nlohmann::json&, RemoteStatus const&);

// A fetch that has not finished by then is stopped with everything it started.
inline constexpr std::chrono::seconds remote_fetch_limit { 20 };

// The counts against the upstream; with `fetch`, after a quiet fetch from the branch's remote, which is
// skipped while a publish, pull or theme update holds the repository.
std::expected<RemoteStatus, std::string> git_remote_status(std::string const& root, bool fetch,
    std::chrono::milliseconds fetch_limit = remote_fetch_limit);

}
