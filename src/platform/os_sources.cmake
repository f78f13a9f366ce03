# Display-free operating-system services of the shell commands: child processes, the file manager, file reads.
target_sources(velk_core PRIVATE
  ${CMAKE_SOURCE_DIR}/src/platform/file_bytes.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/file_manager.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/spawn.cpp
  ${CMAKE_SOURCE_DIR}/src/platform/trash.cpp)
