#pragma once

#include <webkit2/webkit2.h>

namespace velk::gtk {

// Tells the page which files were dropped on the view and where: event "files-dropped" with `paths` (lossy
// text) and the drop point `x`, `y` in the view's coordinates. The page's own drop event names no paths.
void forward_file_drops(WebKitWebView* view);

}
