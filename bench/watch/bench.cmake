# The vault watcher: time for watch_vault to be ready on 10,000 notes in 1,000 folders (against `find`
# over the same folders), and the delay from an outside `touch` to "vault-changed". `ninja bench-watch`
# makes the vault (once) and runs it; watch_bench VAULT [SAMPLES] runs it on any folder.
add_executable(watch_bench ${CMAKE_CURRENT_LIST_DIR}/watch_bench.cpp)
target_link_libraries(watch_bench PRIVATE velk_core)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VELK_BENCH_WATCH_DIR ${CMAKE_BINARY_DIR}/bench-watch-10000)
  add_custom_command(OUTPUT ${VELK_BENCH_WATCH_DIR}/section-000/image.png
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_vault.py ${VELK_BENCH_WATCH_DIR}
      --notes 10000 --folders 1000
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_vault.py
    VERBATIM)
  add_custom_target(bench-watch
    COMMAND $<TARGET_FILE:watch_bench> ${VELK_BENCH_WATCH_DIR} 20
    DEPENDS watch_bench ${VELK_BENCH_WATCH_DIR}/section-000/image.png
    USES_TERMINAL
    VERBATIM)
endif()
