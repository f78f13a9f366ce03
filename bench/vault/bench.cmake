# Vault reads: list_vault, scan_notes and read_notes on a generated vault of 10,000 notes, against
# `find` and `cat` of the same files in the same run. `ninja bench-vault` makes the vault (once) and
# runs the comparison; bench_vault VAULT [RUNS] runs it on any folder.
add_executable(bench_vault ${CMAKE_CURRENT_LIST_DIR}/bench_vault.cpp)
target_link_libraries(bench_vault PRIVATE velk_core)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VELK_BENCH_VAULT_DIR ${CMAKE_BINARY_DIR}/bench-vault-10000)
  add_custom_command(OUTPUT ${VELK_BENCH_VAULT_DIR}/images/image-0.png
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_vault.py --notes 10000 --out ${VELK_BENCH_VAULT_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_vault.py
    VERBATIM)
  add_custom_target(bench-vault
    COMMAND $<TARGET_FILE:bench_vault> ${VELK_BENCH_VAULT_DIR}
    DEPENDS bench_vault ${VELK_BENCH_VAULT_DIR}/images/image-0.png
    USES_TERMINAL
    VERBATIM)
endif()
