#pragma once

#include "platform/gtk/gtk_shell_calls.hpp"

#include <string>
#include <webkit2/webkit2.h>

namespace velk {
class Dispatcher;
}

namespace velk::gtk {

// The page's only way into the core. The "velk" message handler exists in an isolated script world,
// where a relay injected into the app's top frame passes on the calls the page posts to its own window;
// frames, and pages from any other origin, can reach neither. Answers and core events go back to the
// page's main world through window.__velkReceive.
class Bridge {
public:
    // Adds the relay and the message handler to `content`, before any view uses it.
    static void install(WebKitUserContentManager* content);

    Bridge(WebKitUserContentManager* content, MainWindow& main, Dispatcher& dispatcher, ShellCallContext shell);
    Bridge(Bridge const&) = delete;
    Bridge& operator=(Bridge const&) = delete;

    // Hands the page one JSON text; from any thread.
    void send(std::string text);

private:
    static void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
    void receive(std::string const& text);
    void deliver(std::string const& text);
    // Hands an answer to the page that asked, and to no page loaded after it.
    void answer(std::string text, unsigned page);

    MainWindow& m_main;
    Dispatcher& m_dispatcher;
    ShellCallContext m_shell;
    bool m_view_gone { false };
    // Counts the page's loads after its process died. A call the dead page made is still answered, and its
    // number would meet a call of the page loaded after it; such answers are dropped. Main thread only.
    unsigned m_page { 0 };
};

}
