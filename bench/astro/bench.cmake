# Project learning: learn_project and scan_components on a generated site of 10,000 notes in 20
# collections, 500 pages and 1,000 components, against `find` and `cat` of the same files in the same run.
# `ninja bench-astro` makes the site (once) and runs the comparison; bench_astro SITE [RUNS] runs it on any
# site folder.
add_executable(bench_astro ${CMAKE_CURRENT_LIST_DIR}/bench_astro.cpp)
target_link_libraries(bench_astro PRIVATE velk_core)

find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  set(VELK_BENCH_SITE_DIR ${CMAKE_BINARY_DIR}/bench-astro-site)
  add_custom_command(OUTPUT ${VELK_BENCH_SITE_DIR}/astro.config.mjs
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_site.py --notes 10000 --collections 20
      --pages 500 --components 1000 --out ${VELK_BENCH_SITE_DIR}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_site.py ${CMAKE_CURRENT_LIST_DIR}/../vault/make_vault.py
    VERBATIM)
  add_custom_target(bench-astro
    COMMAND $<TARGET_FILE:bench_astro> ${VELK_BENCH_SITE_DIR}
    DEPENDS bench_astro ${VELK_BENCH_SITE_DIR}/astro.config.mjs
    USES_TERMINAL
    VERBATIM)
endif()
