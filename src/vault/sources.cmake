target_sources(velk_core PRIVATE
  src/vault/commands.cpp)
