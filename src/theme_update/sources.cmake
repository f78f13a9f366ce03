target_sources(velk_core PRIVATE
  src/theme_update/commands.cpp)
