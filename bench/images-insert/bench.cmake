# Bringing in a photo: paste-to-link and drop-to-link time for a 12-megapixel photo in the real app (shrunk
# to 2400 pixels wide on the page's canvas), beside ImageMagick's `convert -resize 2400x -quality 85` of the
# same file in the same run. `ninja bench-images-insert` runs it under a private Xvfb and D-Bus session.
if(NOT VELK_BUILD_APP)
  return()
endif()

find_program(VELK_BENCH_NODE node)
find_program(VELK_BENCH_XVFB_RUN xvfb-run)
find_program(VELK_BENCH_DBUS_RUN_SESSION dbus-run-session)
if(VELK_BENCH_NODE AND VELK_BENCH_XVFB_RUN AND VELK_BENCH_DBUS_RUN_SESSION)
  add_custom_target(bench-images-insert
    COMMAND ${CMAKE_COMMAND} -E env VELK_BIN=$<TARGET_FILE:velk> WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
      ${VELK_BENCH_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1600x1000x24
      ${VELK_BENCH_DBUS_RUN_SESSION} -- ${VELK_BENCH_NODE} ${CMAKE_CURRENT_LIST_DIR}/paste.mjs
    DEPENDS velk
    USES_TERMINAL
    VERBATIM)
endif()
