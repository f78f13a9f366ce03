#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Standard base64 with padding, as the interface's btoa writes it. Nothing on malformed input.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
std::string base64_encode(std::span<std::uint8_t const> bytes);

// True when `base64_decode` would accept the text; allocates nothing, so a payload of megabytes can be
// checked before it is decoded once.
bool is_base64(std::string_view text);

// A command's answer on its way into JSON text (the bridge's reply, velk-cmd's line): bytes, which a
// command answers as a JSON binary value, become base64 text; any other value is left as it is.
nlohmann::json bytes_as_base64(nlohmann::json value);

}
