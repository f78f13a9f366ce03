# Memory under hostile input, each in a process of its own, figures read from /proc/self/status:
#   bench_dev_output [SECONDS] [MIB] [PAUSE_MS]: a dev script writing MIB MiB without a line end every PAUSE_MS
#     ms (default: 60 s, 8 MiB, 50 ms), read by the dev server's own readers;
#   bench_theme_release [MIB] [FILES]: a theme release that unpacks to MIB MiB in FILES files (default 390 in 3)
#     from an archive of under 2 MiB, prepared and applied through a loopback release host as the theme-update
#     commands do.
# `ninja bench-memory` runs both; `ninja bench-session-memory` measures a working session in the real window (below).
foreach(bench dev_output theme_release)
  add_executable(bench_${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}_bench.cpp)
  target_include_directories(bench_${bench} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_${bench} PRIVATE VELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  target_link_libraries(bench_${bench} PRIVATE velk_app)
endforeach()
add_custom_target(bench-memory
  COMMAND bench_dev_output
  COMMAND bench_theme_release
  DEPENDS bench_dev_output bench_theme_release
  USES_TERMINAL
  VERBATIM)

# A working session in the real window on a generated 2,500-note documentation site in 14 languages: resident
# memory of velk and its web and network processes at open and after ten minutes of ordinary use, and the
# CPU time and wake-ups of each while left alone: `ninja bench-session-memory`.
velk_window_bench(bench-session-memory ${CMAKE_CURRENT_LIST_DIR}/session.mjs)
