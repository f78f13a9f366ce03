# Binary payloads: write_binary_file and read_file_bytes of a 20 MB image, once through the bridge's own
# message handling (the page's call text parsed, dispatched, the reply text encoded) and once through
# velk-cmd, each in a process of its own under /usr/bin/time -v for wall time and peak memory; with the
# window built, also through the real window (webview.mjs), as base64 in JSON and raw through the scheme.
# `ninja bench-files` runs it; bench/files/run.sh [SIZE_MB] does the same by hand.
add_executable(bench_files_bridge ${CMAKE_CURRENT_LIST_DIR}/bench_bridge.cpp ${CMAKE_SOURCE_DIR}/src/platform/gtk/bridge_message.cpp)
target_link_libraries(bench_files_bridge PRIVATE velk_app)

set(bench_files_needs bench_files_bridge velk-cmd)
if(TARGET velk)
  list(APPEND bench_files_needs velk)
endif()
add_custom_target(bench-files
  COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR} bash ${CMAKE_CURRENT_LIST_DIR}/run.sh
  DEPENDS ${bench_files_needs}
  USES_TERMINAL
  VERBATIM)
