# Build check: checkEntriesForBuild over a generated 10,000-entry collection with a synced schema, its whole
# time and the longest stretch it holds the event loop between two yields. `ninja bench-site` runs it with the
# interface's own modules (ui/node_modules installed).
find_program(VELK_BENCH_SITE_NODE node)
if(VELK_BENCH_SITE_NODE)
  add_custom_target(bench-site
    COMMAND ${VELK_BENCH_SITE_NODE} ${CMAKE_CURRENT_LIST_DIR}/build-check.mjs
    USES_TERMINAL
    VERBATIM)
endif()
