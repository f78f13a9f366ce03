#pragma once

#include <string>
#include <webkit2/webkit2.h>

namespace velk {
class AssetStore;
class Dispatcher;
}

namespace velk::gtk {

// Serves the interface under velk://app/ from the embedded assets, each response carrying the content
// security policy, and marks the scheme secure and CORS-enabled so the page is a secure context.
// Any other address of the scheme answers 404. `assets` and `dispatcher` must outlive the context.
//
// The binary commands also run here, so their bytes travel raw instead of as base64 inside the bridge's
// JSON: GET velk://app/_bytes/read_file_bytes?args=JSON answers the file's bytes as its body, and a POST
// to velk://app/_bytes/write_binary_file or overwrite_image?args=JSON takes them as its body. `args`
// holds the command's other arguments, checked as the bridge's are. GET velk://app/_bytes/clipboard_image
// answers the desktop clipboard's image as the bytes and type it was offered in, or 204 when the clipboard
// holds text or no image. Only the app's own page gets an
// answer: the request must carry the X-Velk-Bytes header and no origin but the app's. A failed command
// answers 422 with its message as the body.
void register_app_scheme(WebKitWebContext* context, AssetStore const& assets, std::string content_security_policy,
    Dispatcher& dispatcher);

}
