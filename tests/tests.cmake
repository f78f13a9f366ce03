find_package(GTest REQUIRED)
include(GoogleTest)

# One test program per module folder under tests/; each folder lists its own files.
function(velk_module_tests module)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${module}/*_test.cpp)
  if(sources)
    add_executable(${module}_tests ${sources})
    target_include_directories(${module}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${module}_tests PRIVATE velk_app GTest::gtest_main GTest::gmock)
    target_compile_definitions(${module}_tests PRIVATE
      VELK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELK_CMD="$<TARGET_FILE:velk-cmd>")
    add_dependencies(${module}_tests velk-cmd)
    gtest_discover_tests(${module}_tests PROPERTIES LABELS core DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

foreach(module platform lib text files net vault shell content site astro theme_update app)
  velk_module_tests(${module})
endforeach()

include(tests/e2e/e2e.cmake OPTIONAL)
