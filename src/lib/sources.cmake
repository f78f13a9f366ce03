target_sources(velk_core PRIVATE
  src/lib/args.cpp
  src/lib/asset_store.cpp
  src/lib/base64.cpp
  src/lib/command_table.cpp
  src/lib/dispatcher.cpp
  src/lib/events.cpp
  src/lib/folder_grant_hook.cpp
  src/lib/json_depth.cpp
  src/lib/product.cpp
  src/lib/task_pool.cpp)
