# Benchmarks: each folder under bench/ brings its own bench.cmake. They are programs and scripts run by
# hand or by a `bench-*` target, never timed tests.
# A benchmark script run against the real app under a private Xvfb and D-Bus session: `ninja TARGET`.
function(velk_window_bench target script)
  if(NOT VELK_BUILD_APP)
    return()
  endif()
  find_program(VELK_BENCH_NODE node)
  find_program(VELK_BENCH_XVFB_RUN xvfb-run)
  find_program(VELK_BENCH_DBUS_RUN_SESSION dbus-run-session)
  find_program(VELK_BENCH_WEBDRIVER WebKitWebDriver)
  if(VELK_BENCH_NODE AND VELK_BENCH_XVFB_RUN AND VELK_BENCH_DBUS_RUN_SESSION AND VELK_BENCH_WEBDRIVER)
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -E env VELK_BIN=$<TARGET_FILE:velk> WEBKIT_WEBDRIVER=${VELK_BENCH_WEBDRIVER}
        WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
        ${VELK_BENCH_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1600x1000x24
        ${VELK_BENCH_DBUS_RUN_SESSION} -- ${VELK_BENCH_NODE} ${script}
      DEPENDS velk
      USES_TERMINAL
      VERBATIM)
  endif()
endfunction()

file(GLOB VELK_BENCH_FOLDERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/bench.cmake)
foreach(folder_file ${VELK_BENCH_FOLDERS})
  include(${folder_file})
endforeach()
