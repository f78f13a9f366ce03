# Site-wide search and replace. bench_search SITE [RUNS] [WORD]: search_notes (in process and through velk-cmd)
# beside ripgrep, and the replace dialog's text reads beside `cat`, on any site. `ninja bench-search` runs it on
# a documentation-sized site made by make_docs_site.py (2,600 notes, 18 MB, made once).
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
target_link_libraries(bench_search PRIVATE velk_core)
target_compile_definitions(bench_search PRIVATE VELK_CMD="$<TARGET_FILE:velk-cmd>")
add_dependencies(bench_search velk-cmd)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VELK_BENCH_DOCS_SITE_DIR ${CMAKE_BINARY_DIR}/bench-docs-site)
  add_custom_command(OUTPUT ${VELK_BENCH_DOCS_SITE_DIR}/en
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_docs_site.py --out ${VELK_BENCH_DOCS_SITE_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_docs_site.py
    VERBATIM)
  add_custom_target(bench-search
    COMMAND $<TARGET_FILE:bench_search> ${VELK_BENCH_DOCS_SITE_DIR}
    DEPENDS bench_search ${VELK_BENCH_DOCS_SITE_DIR}/en
    USES_TERMINAL
    VERBATIM)
endif()

# The replace dialog in the real window on the documentation-sized site and a generated 10,000-note vault:
# opening to ready and the last keystroke to the painted list, beside ripgrep; `ninja bench-replace`.
velk_window_bench(bench-replace ${CMAKE_CURRENT_LIST_DIR}/replace.mjs)
# Opening and closing the replace dialog 20 times on a generated 10,000-note vault, with the native and web
# processes' resident memory after each: `ninja bench-replace-memory`.
velk_window_bench(bench-replace-memory ${CMAKE_CURRENT_LIST_DIR}/dialog_memory.mjs)
