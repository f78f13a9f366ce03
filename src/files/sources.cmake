target_sources(velk_core PRIVATE
  src/files/app_data.cpp
  src/files/atomic_write.cpp
  src/files/disk_stamp.cpp
  src/files/error_text.cpp
  src/files/file_bytes.cpp
  src/files/path_locks.cpp
  src/files/process_tag.cpp
  src/files/read_text.cpp
  src/files/stale_temp_files.cpp)
