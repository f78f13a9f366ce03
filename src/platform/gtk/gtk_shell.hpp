#pragma once

#include "app/run.hpp"
#include "lib/desktop.hpp"
#include "shell/window_frame.hpp"

#include <memory>
#include <optional>
#include <webkit2/webkit2.h>

namespace velk::gtk {

struct MainWindow;
class Bridge;
class WindowFrameKeeper;

// The GTK and WebKitGTK desktop shell: one hidden main window loading velk://app/index.html, shown when
// the page asks. It is also the Desktop the core's commands talk to.
class GtkShell final : public Shell, public Desktop {
public:
    GtkShell();
    ~GtkShell() override;

    std::expected<void, std::string> build(ShellSetup const& setup) override;
    std::expected<void, std::string> create_windows() override;
    void run_loop() override;
    bool restart_requested() const override { return m_restart_requested; }

    std::expected<void, std::string> reveal_window() override;
    void save_main_window_geometry() override;

private:
    // SIGTERM or SIGHUP arrived: save the frame, then close the window as the user would.
    static gboolean on_ending_signal(int fd, GIOCondition condition, gpointer shell);

    std::optional<ShellSetup> m_setup;
    WebKitWebContext* m_context { nullptr };
    MainWindow* m_main { nullptr };
    std::unique_ptr<Bridge> m_bridge;
    std::unique_ptr<shell::WindowState> m_frame_state;
    std::unique_ptr<WindowFrameKeeper> m_frame;
    bool m_restart_requested { false };
};

}
