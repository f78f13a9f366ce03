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
  src/shell/window_frame.cpp)
