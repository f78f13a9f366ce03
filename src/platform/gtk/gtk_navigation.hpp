#pragma once

#include <webkit2/webkit2.h>

namespace velk::gtk {

// Keeps the main frame on velk://app/: an http(s) page the main frame or a new window would open goes
// to the default browser instead, any other address is refused without a word. Frames inside the page
// (previews, embeds) navigate freely among http(s), about:srcdoc, blob: and data: addresses.
void keep_view_on_app(WebKitWebView* view);

}
