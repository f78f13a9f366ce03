target_sources(velk_core PRIVATE
  src/shell/commands.cpp
  src/shell/crash_reports.cpp
  src/shell/os_command_bindings.cpp
  src/shell/os_commands.cpp
  src/shell/prefs.cpp
  src/shell/run_events.cpp
  src/shell/setup_hook.cpp
  src/shell/start_options.cpp
  src/shell/terminals.cpp
  src/shell/update_check.cpp
  src/shell/window_frame.cpp)

# Where the update check reads the newest release, and the pages the interface opens: settings of the build.
set(VELK_UPDATE_FEED_URL "https://velk.dev/latest.json" CACHE STRING "HTTPS address of the update feed (latest.json)")
set(VELK_DOWNLOAD_URL "https://velk.dev/download" CACHE STRING "Address of the download page")
set(VELK_DOCS_URL "https://velk.dev/docs" CACHE STRING "Address of the documentation site")
set(VELK_CHANGELOG_URL "https://velk.dev/changelog" CACHE STRING "Address of the changelog")
set_property(SOURCE src/shell/update_check.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  VELK_UPDATE_FEED_URL="${VELK_UPDATE_FEED_URL}" VELK_DOWNLOAD_URL="${VELK_DOWNLOAD_URL}"
  VELK_DOCS_URL="${VELK_DOCS_URL}" VELK_CHANGELOG_URL="${VELK_CHANGELOG_URL}")
