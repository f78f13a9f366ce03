#include "app/run.hpp"
#include "lib/asset_store.hpp"
#include "platform/gtk/gtk_shell.hpp"

namespace velk {
// The interface's files, generated at build time by velk-embed-assets.
std::span<EmbeddedAsset const> embedded_assets();
}

int main(int argc, char** argv)
{
    velk::gtk::GtkShell shell;
    velk::run(argc, argv, shell, velk::embedded_assets());
}
