# Builds the web interface with Vite and embeds its output, Brotli-compressed, as a C++ table.
find_program(NPM_EXECUTABLE npm REQUIRED)
set(VELK_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(VELK_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE VELK_UI_SOURCES CONFIGURE_DEPENDS
  ${VELK_UI_DIR}/*.ts ${VELK_UI_DIR}/*.svelte ${VELK_UI_DIR}/*.css ${VELK_UI_DIR}/*.html)
list(FILTER VELK_UI_SOURCES EXCLUDE REGEX "/node_modules/|\\.test\\.ts$")
add_custom_command(
  OUTPUT ${VELK_UI_DIST}/index.html
  COMMAND ${NPM_EXECUTABLE} run --silent build -- --outDir ${VELK_UI_DIST} --emptyOutDir
  WORKING_DIRECTORY ${VELK_UI_DIR}
  DEPENDS ${VELK_UI_SOURCES} ${VELK_UI_DIR}/package.json ${VELK_UI_DIR}/vite.config.ts
  COMMENT "Building the web interface"
  VERBATIM)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/embedded_assets.cpp
  COMMAND velk-embed-assets ${CMAKE_BINARY_DIR}/embedded_assets.cpp ${VELK_UI_DIST}
  DEPENDS velk-embed-assets ${VELK_UI_DIST}/index.html
  COMMENT "Embedding the web interface"
  VERBATIM)
add_library(velk_assets STATIC ${CMAKE_BINARY_DIR}/embedded_assets.cpp)
target_link_libraries(velk_assets PUBLIC velk_core)
