# Start-up wiring that only the executables link: the run sequence and the binding of every module.
add_library(velk_app STATIC
  src/app/all_commands.cpp
  src/app/ending_signals.cpp
  src/app/run.cpp)
target_link_libraries(velk_app PUBLIC velk_core)
