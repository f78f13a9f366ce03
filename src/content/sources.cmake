file(GLOB VELK_CONTENT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/content/*.cpp)
target_sources(velk_core PRIVATE ${VELK_CONTENT_SOURCES})

# The spell checker's dictionary and vocabulary are assembled into the library from resources/.
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
target_link_libraries(velk_core PUBLIC PkgConfig::HUNSPELL)
set(VELK_RESOURCE_FILES ${CMAKE_SOURCE_DIR}/resources/en_US.aff ${CMAKE_SOURCE_DIR}/resources/en_US.dic
  ${CMAKE_SOURCE_DIR}/resources/supplementary-words.txt)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/content/embedded_resources.cpp PROPERTIES
  COMPILE_DEFINITIONS VELK_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources"
  OBJECT_DEPENDS "${VELK_RESOURCE_FILES}")
