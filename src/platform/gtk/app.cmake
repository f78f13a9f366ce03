include(${CMAKE_SOURCE_DIR}/cmake/embed_ui.cmake)

# The windowed app: the core plus the GTK and WebKitGTK shell. Only this target links GTK.
pkg_check_modules(VELK_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
add_executable(velk
  src/platform/gtk/bridge_message.cpp
  src/platform/gtk/clipboard_image_type.cpp
  src/platform/gtk/file_filter_pattern.cpp
  src/platform/gtk/first_paint.cpp
  src/platform/gtk/gtk_about.cpp
  src/platform/gtk/gtk_automation.cpp
  src/platform/gtk/gtk_bridge.cpp
  src/platform/gtk/gtk_clipboard_image.cpp
  src/platform/gtk/gtk_dialogs.cpp
  src/platform/gtk/gtk_drops.cpp
  src/platform/gtk/gtk_menu.cpp
  src/platform/gtk/gtk_navigation.cpp
  src/platform/gtk/gtk_page_restart.cpp
  src/platform/gtk/gtk_scheme.cpp
  src/platform/gtk/answer_stream.cpp
  src/platform/gtk/gtk_shell.cpp
  src/platform/gtk/gtk_shell_calls.cpp
  src/platform/gtk/gtk_window.cpp
  src/platform/gtk/gtk_window_frame.cpp
  src/platform/gtk/main.cpp
  src/platform/gtk/main_thread.cpp)
target_link_libraries(velk PRIVATE velk_app velk_assets PkgConfig::VELK_GTK)

# The parts of the shell that need no display, tested on their own.
if(VELK_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(gtk_shell_tests tests/gtk/main_thread_test.cpp src/platform/gtk/main_thread.cpp
    tests/gtk/bridge_message_test.cpp src/platform/gtk/bridge_message.cpp
    tests/gtk/clipboard_image_type_test.cpp src/platform/gtk/clipboard_image_type.cpp
    tests/gtk/file_filter_pattern_test.cpp src/platform/gtk/file_filter_pattern.cpp)
  target_include_directories(gtk_shell_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(gtk_shell_tests PRIVATE velk_core PkgConfig::GIO GTest::gtest_main)
  gtest_discover_tests(gtk_shell_tests PROPERTIES LABELS core DISCOVERY_TIMEOUT 60)
endif()
