target_sources(velk_core PRIVATE
  src/shell/commands.cpp
  src/shell/run_events.cpp
  src/shell/setup_hook.cpp
  src/shell/start_options.cpp)
