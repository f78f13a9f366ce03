#pragma once

#include <string>
#include <webkit2/webkit2.h>

namespace velk {
class AssetStore;
}

namespace velk::gtk {

// Serves the interface under velk://app/ from the embedded assets, each response carrying the content
// security policy, and marks the scheme secure and CORS-enabled so the page is a secure context.
// Any other address of the scheme answers 404. `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, AssetStore const& assets, std::string content_security_policy);

}
