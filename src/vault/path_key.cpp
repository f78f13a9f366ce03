#include "vault/path_key.hpp"

namespace velk::vault {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The allowed range of the second byte after a lead byte; later continuation bytes are always 80..BF.
// Narrower second ranges exclude overlong forms, surrogates and code points past U+10FFFF.
struct LeadRule {
    int length;
    unsigned char low;
    unsigned char high;
};

LeadRule rule_for(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return { 2, 0x80, 0xBF };
    if (lead == 0xE0)
        return { 3, 0xA0, 0xBF };
    if (lead == 0xED)
        return { 3, 0x80, 0x9F };
    if (lead >= 0xE1 && lead <= 0xEF)
        return { 3, 0x80, 0xBF };
    if (lead == 0xF0)
        return { 4, 0x90, 0xBF };
    if (lead >= 0xF1 && lead <= 0xF3)
        return { 4, 0x80, 0xBF };
    if (lead == 0xF4)
        return { 4, 0x80, 0x8F };
    return { 0, 0, 0 };
}

}

std::string lossy_utf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(bytes[i++]);
            continue;
        }
        auto rule = rule_for(lead);
        if (rule.length == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // Consume the longest valid prefix; a broken sequence becomes one replacement and decoding
        // resumes at the byte that broke it.
        std::size_t used = 1;
        while (used < static_cast<std::size_t>(rule.length) && i + used < bytes.size()) {
            auto byte = static_cast<unsigned char>(bytes[i + used]);
            auto low = used == 1 ? rule.low : 0x80;
            auto high = used == 1 ? rule.high : 0xBF;
            if (byte < low || byte > high)
                break;
            ++used;
        }
        if (used == static_cast<std::size_t>(rule.length))
            out.append(bytes.substr(i, used));
        else
            out += replacement;
        i += used;
    }
    return out;
}

std::string path_text(std::filesystem::path const& path)
{
    return lossy_utf8(path.native());
}

std::string path_key(std::filesystem::path const& path)
{
    auto key = path_text(path);
    if (key.starts_with(R"(\\?\)"))
        key.erase(0, 4);
    for (auto& c : key) {
        if (c == '\\')
            c = '/';
    }
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

bool is_within(std::string_view key, std::string_view folder_key)
{
    if (!key.starts_with(folder_key))
        return false;
    auto rest = key.substr(folder_key.size());
    return rest.empty() || rest.front() == '/';
}

}
