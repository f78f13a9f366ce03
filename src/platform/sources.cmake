# Display-free platform services of the core: inotify folder watching.
target_sources(velk_core PRIVATE
  src/platform/inotify_watch.cpp)
include(${CMAKE_SOURCE_DIR}/src/platform/os_sources.cmake OPTIONAL)
