#include "lib/product.hpp"

#include <array>

namespace velk {

std::string content_security_policy()
{
    // frame-src leaves out blob: and data:, so the page never holds a frame that could share its origin
    // and reach the bridge through it. connect-src names our own origin beside 'self': the command bridge itself is a script message
    // handler, so nothing else of ours needs a network origin.
    static constexpr std::array<std::string_view, 12> directives {
        "default-src 'self'",
        "script-src 'self'",
        "style-src 'self' 'unsafe-inline'",
        "img-src 'self' data: blob: https: http:",
        "media-src 'self' data: blob: https: http:",
        "font-src 'self' data:",
        "connect-src 'self' velk://app https: http://localhost:* http://127.0.0.1:*",
        "frame-src https: http://localhost:* http://127.0.0.1:*",
        "worker-src 'self' blob:",
        "object-src 'none'",
        "base-uri 'self'",
        "form-action 'none'",
    };
    std::string policy;
    for (auto directive : directives) {
        if (!policy.empty())
            policy += "; ";
        policy += directive;
    }
    return policy;
}

}
