# Benchmarks: each folder under bench/ brings its own bench.cmake. They are programs and scripts run by
# hand or by a `bench-*` target, never timed tests.
file(GLOB VELK_BENCH_FOLDERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/bench.cmake)
foreach(folder_file ${VELK_BENCH_FOLDERS})
  include(${folder_file})
endforeach()
