# Typing: time per keystroke, from the key press to the next painted frame, at the end of a 1 MB note in
# the real app. `ninja bench-editor` runs it under a private Xvfb; the script starts its own session bus, so
# the services the app wakes print nothing.
if(NOT VELK_BUILD_APP)
  return()
endif()

find_program(VELK_BENCH_NODE node)
find_program(VELK_BENCH_XVFB_RUN xvfb-run)
find_program(VELK_BENCH_DBUS_DAEMON dbus-daemon)
if(VELK_BENCH_NODE AND VELK_BENCH_XVFB_RUN AND VELK_BENCH_DBUS_DAEMON)
  add_custom_target(bench-editor
    COMMAND ${CMAKE_COMMAND} -E env VELK_BIN=$<TARGET_FILE:velk> WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
      ${VELK_BENCH_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1600x1000x24
      ${VELK_BENCH_NODE} ${CMAKE_CURRENT_LIST_DIR}/typing.mjs
    DEPENDS velk
    USES_TERMINAL
    VERBATIM)
endif()
