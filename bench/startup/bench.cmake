# Start-up: time from process start to the first painted frame of the shown window, velk against a
# minimal WebKitGTK program. `ninja bench-startup` builds both and runs the comparison under Xvfb.
if(NOT VELK_BUILD_APP)
  return()
endif()

pkg_check_modules(VELK_BENCH_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_executable(velk-bench-blank-webkit ${CMAKE_CURRENT_LIST_DIR}/blank_webkit.cpp)
target_link_libraries(velk-bench-blank-webkit PRIVATE PkgConfig::VELK_BENCH_GTK)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_custom_target(bench-startup
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run.py
      --velk $<TARGET_FILE:velk> --blank $<TARGET_FILE:velk-bench-blank-webkit>
    DEPENDS velk velk-bench-blank-webkit
    USES_TERMINAL
    VERBATIM)
endif()

# Launch to a clickable file tree: velk opened on a 2,500-note documentation site and on a three-note site, in
# alternate runs; `ninja bench-startup-tree` runs it under a private Xvfb and D-Bus session.
velk_window_bench(bench-startup-tree ${CMAKE_CURRENT_LIST_DIR}/tree.mjs)
