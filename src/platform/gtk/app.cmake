include(${CMAKE_SOURCE_DIR}/cmake/embed_ui.cmake)
