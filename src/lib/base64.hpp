#pragma once

#include <cstdint>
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

}
