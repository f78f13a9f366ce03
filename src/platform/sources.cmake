# Display-free platform services of the core: inotify folder watching, child processes, the file manager, the web browser, the trash.
target_sources(velk_core PRIVATE
  src/platform/child_launch.cpp
  src/platform/child_process.cpp
  src/platform/file_lock.cpp
  src/platform/file_manager.cpp
  src/platform/group_keeper.cpp
  src/platform/inotify_watch.cpp
  src/platform/spawn.cpp
  src/platform/trash.cpp
  src/platform/web_browser.cpp)
