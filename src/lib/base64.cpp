/*
 * Converts between bytes and padded base64 text with libsodium. `is_base64` lets a caller check a
 * long text by decoding only its last four characters, and its answer has to agree with
 * `base64_decode`, which later does the full work.
 */
#include "lib/base64.hpp"

#include <sodium.h>

namespace velk {

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    // Room for every whole group of four plus one partial group: 8 characters give 9 bytes, more
    // than the 6 they can hold. `resize` trims it below.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    char const* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
            sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return std::nullopt;
    // Given an end pointer, the decoder stops at a foreign character and can still report success:
    // "QUJD!" yields three bytes with `end` at the "!". Only a full read counts.
    if (end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

bool is_base64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return false;
    if (text.empty())
        return true;
    // Every quantum but the last holds alphabet characters only; the last, with its padding and its
    // unused bits, is left to the decoder itself.
    auto const body = text.substr(0, text.size() - 4);
    auto const in_alphabet = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    };
    for (char c : body)
        if (!in_alphabet(c))
            return false;
    return base64_decode(text.substr(body.size())).has_value();
}

std::string base64_encode(std::span<std::uint8_t const> bytes)
{
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating NUL
    return text;
}

nlohmann::json bytes_as_base64(nlohmann::json value)
{
    if (!value.is_binary())
        return value;
    return base64_encode(value.get_binary());
}

}
