# Dashboard: a generated 5,000-entry blog with covers and a synced schema in the real app; the time to the grid
# painted, the longest stretch of the build check and a collection audit. `ninja bench-dashboard` runs it under a
# private Xvfb and D-Bus session.
if(NOT VELK_BUILD_APP)
  return()
endif()

find_program(VELK_BENCH_DASH_NODE node)
find_program(VELK_BENCH_DASH_XVFB_RUN xvfb-run)
find_program(VELK_BENCH_DASH_DBUS_RUN_SESSION dbus-run-session)
find_program(VELK_BENCH_DASH_WEBDRIVER WebKitWebDriver)
if(VELK_BENCH_DASH_NODE AND VELK_BENCH_DASH_XVFB_RUN AND VELK_BENCH_DASH_DBUS_RUN_SESSION AND VELK_BENCH_DASH_WEBDRIVER)
  add_custom_target(bench-dashboard
    COMMAND ${CMAKE_COMMAND} -E env VELK_BIN=$<TARGET_FILE:velk> WEBKIT_WEBDRIVER=${VELK_BENCH_DASH_WEBDRIVER}
      WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
      ${VELK_BENCH_DASH_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1600x1000x24
      ${VELK_BENCH_DASH_DBUS_RUN_SESSION} -- ${VELK_BENCH_DASH_NODE} ${CMAKE_CURRENT_LIST_DIR}/dashboard.mjs
    DEPENDS velk
    USES_TERMINAL
    VERBATIM)
endif()
