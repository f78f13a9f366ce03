target_sources(velk_core PRIVATE
  src/astro/commands.cpp)
