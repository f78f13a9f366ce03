# Note content: scan_links, rewrite_links (a note linked from 500 notes), list_tags and search_notes on a
# generated vault of 10,000 notes, with ripgrep finding the same word in the same files, and scan_notes
# against `xargs cat` of the same notes, whole process against whole process. `ninja bench-content` makes
# the vault (once) and runs it; bench_content VAULT [RUNS] runs it on any folder (it adds a folder
# "bench-links" of 501 notes to it).
add_executable(bench_content ${CMAKE_CURRENT_LIST_DIR}/bench_content.cpp)
target_link_libraries(bench_content PRIVATE velk_core)
target_compile_definitions(bench_content PRIVATE VELK_CMD="$<TARGET_FILE:velk-cmd>")
add_dependencies(bench_content velk-cmd)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VELK_BENCH_CONTENT_VAULT_DIR ${CMAKE_BINARY_DIR}/bench-content-vault-10000)
  add_custom_command(OUTPUT ${VELK_BENCH_CONTENT_VAULT_DIR}/images/image-0.png
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/bench/vault/make_vault.py --notes 10000 --out ${VELK_BENCH_CONTENT_VAULT_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/bench/vault/make_vault.py
    VERBATIM)
  add_custom_target(bench-content
    COMMAND $<TARGET_FILE:bench_content> ${VELK_BENCH_CONTENT_VAULT_DIR}
    DEPENDS bench_content ${VELK_BENCH_CONTENT_VAULT_DIR}/images/image-0.png
    USES_TERMINAL
    VERBATIM)
endif()
