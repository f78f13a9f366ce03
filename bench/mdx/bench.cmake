# MDX notes: time per keystroke at the end of a 1 MB .mdx note with hundreds of components and imports, and
# the time the site's Markdown dialect takes to detect, in the real app. `ninja bench-mdx` runs it.
if(NOT VELK_BUILD_APP)
  return()
endif()

find_program(VELK_BENCH_NODE node)
find_program(VELK_BENCH_XVFB_RUN xvfb-run)
find_program(VELK_BENCH_DBUS_RUN_SESSION dbus-run-session)
if(VELK_BENCH_NODE AND VELK_BENCH_XVFB_RUN AND VELK_BENCH_DBUS_RUN_SESSION)
  add_custom_target(bench-mdx
    COMMAND ${CMAKE_COMMAND} -E env VELK_BIN=$<TARGET_FILE:velk> WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
      ${VELK_BENCH_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1600x1000x24
      ${VELK_BENCH_DBUS_RUN_SESSION} -- ${VELK_BENCH_NODE} ${CMAKE_CURRENT_LIST_DIR}/typing.mjs
    DEPENDS velk
    USES_TERMINAL
    VERBATIM)
endif()
