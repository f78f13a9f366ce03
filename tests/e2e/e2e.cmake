# End-to-end tests: the real velk, driven by WebKitWebDriver under a private X server and D-Bus session
# that the test starts itself. Run them with `ctest -L e2e`.
if(NOT VELK_BUILD_APP)
  return()
endif()

add_test(NAME velk_without_display COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/no_display.sh $<TARGET_FILE:velk>)
set_tests_properties(velk_without_display PROPERTIES LABELS e2e TIMEOUT 60)

find_program(VELK_NODE node)
find_program(VELK_XVFB_RUN xvfb-run)
find_program(VELK_DBUS_RUN_SESSION dbus-run-session)
find_program(VELK_WEBKIT_WEBDRIVER WebKitWebDriver)
if(NOT VELK_NODE OR NOT VELK_XVFB_RUN OR NOT VELK_DBUS_RUN_SESSION OR NOT VELK_WEBKIT_WEBDRIVER)
  set(missing_tools_message "End-to-end tests need node, xvfb-run, dbus-run-session and WebKitWebDriver")
  # CI must run them: a missing tool there is a broken machine, not a reason to pass with fewer tests.
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "${missing_tools_message}")
  endif()
  message(STATUS "${missing_tools_message}; they are skipped")
  return()
endif()

# One file at a time: each test starts its own velk, and windows racing for one screen prove nothing.
add_test(NAME e2e
  COMMAND ${VELK_XVFB_RUN} --auto-servernum --server-args=-screen\ 0\ 1920x1080x24
    ${VELK_DBUS_RUN_SESSION} -- ${VELK_NODE} --test --test-concurrency=1 ${CMAKE_CURRENT_LIST_DIR}/)
set_tests_properties(e2e PROPERTIES
  LABELS e2e
  TIMEOUT 1800
  ENVIRONMENT "VELK_BIN=$<TARGET_FILE:velk>;WEBKIT_WEBDRIVER=${VELK_WEBKIT_WEBDRIVER};WEBKIT_DISABLE_DMABUF_RENDERER=1;NO_AT_BRIDGE=1")
