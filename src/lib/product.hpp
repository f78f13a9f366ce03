#pragma once

#include <string>
#include <string_view>

namespace velk {

inline constexpr std::string_view product_name = "Velk";
inline constexpr std::string_view product_version = "0.1.31";
inline constexpr std::string_view product_identifier = "dev.velk.Velk";
inline constexpr std::string_view product_comment = "A native markdown workspace and CMS for Astro sites.";
inline constexpr std::string_view product_website = "https://velk.dev";

// The one origin the interface is served from; also part of its local-storage origin, so it never changes.
inline constexpr std::string_view app_origin = "velk://app";
inline constexpr std::string_view app_start_url = "velk://app/index.html";

struct WindowLayout {
    int width { 1360 };
    int height { 860 };
    int min_width { 760 };
    int min_height { 520 };
    std::string_view title { "Velk" };
    std::string_view background { "#141414" };
};

// The content security policy sent with every asset, directives joined by "; ".
std::string content_security_policy();

}
