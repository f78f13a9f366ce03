#include "net/redact.hpp"

#include <algorithm>

namespace velk::net {

namespace {

constexpr std::string_view mask = "***";

// Where an address's authority ends in free text: at its path, query or fragment, or at anything that
// cannot be part of an address in a sentence (white space, quotes, brackets).
bool ends_authority(char c)
{
    return c == '/' || c == '?' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"'
        || c == '\'' || c == ')' || c == '(' || c == '<' || c == '>' || c == '[' || c == ']';
}

// Where a parameter's value ends: at the next parameter, the fragment, or the end of the address.
bool ends_value(char c)
{
    return c == '&' || c == ';' || c == '#' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"'
        || c == '\'' || c == ')' || c == '(' || c == '<' || c == '>' || c == ',';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string mask_user_info(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto const scheme_end = text.find("://", i);
        if (scheme_end == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        auto const authority = scheme_end + 3;
        out.append(text.substr(i, authority - i));
        auto end = authority;
        while (end < text.size() && !ends_authority(text[end]))
            ++end;
        auto const at = text.substr(authority, end - authority).rfind('@');
        if (at != std::string_view::npos) {
            out.append(mask);
            out.append(text.substr(authority + at, end - authority - at));
        } else {
            out.append(text.substr(authority, end - authority));
        }
        i = end;
    }
    return out;
}

std::string mask_key_values(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        out.push_back(text[i]);
        bool const key_name_ends = text[i] == '=' && i >= 3 && lower(text[i - 3]) == 'k' && lower(text[i - 2]) == 'e'
            && lower(text[i - 1]) == 'y';
        ++i;
        if (!key_name_ends)
            continue;
        auto end = i;
        while (end < text.size() && !ends_value(text[end]))
            ++end;
        if (end > i)
            out.append(mask);
        i = end;
    }
    return out;
}

}

std::string redact_secrets(std::string_view text)
{
    return mask_key_values(mask_user_info(text));
}

}
