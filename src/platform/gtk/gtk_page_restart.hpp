#pragma once

#include "lib/dispatcher.hpp"
#include "platform/gtk/gtk_window.hpp"

#include <nlohmann/json.hpp>
#include <string>

// The page runs in a process of its own. When that process dies (it crashed, or the system ended it), the
// window goes on showing the page's last frame, and nothing in it answers: no keys, no title bar of its own, no
// close button. The window then loads the page again, which reopens the vault and tabs it had and offers the
// recovery copies it kept. A page that dies again within a minute is not loaded again without asking.
namespace velk::gtk {

// Watches the process of `main`'s page from now on.
void watch_page_process(MainWindow& main);

// Answers the page's calls about its own life, and answers true; false for a name that is not one of them:
// - "page.keepSession" {session}: remembers what the page shows (the vault, its tabs), for a page that dies;
// - "page.lostSession": what the page that died last showed, once (null when no page died or it was taken);
// - "window.cancelClose": a close the page was asked to save for stays undone; the next close asks again.
bool handle_page_call(MainWindow& main, std::string const& name, nlohmann::json const& args, ReplyFn& reply);

}
