target_sources(velk_core PRIVATE
  src/content/commands.cpp)
