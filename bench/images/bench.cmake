# Image download: download_image of a 20 MB image from the loopback fake server through velk-cmd, and
# `curl -o` of the same address, each in a process of its own under /usr/bin/time -v for wall time and
# peak memory. `ninja bench-images` runs it; bench/images/run.sh [RUNS] does the same by hand.
add_custom_target(bench-images
  COMMAND ${CMAKE_COMMAND} -E env BUILD=${CMAKE_BINARY_DIR} bash ${CMAKE_CURRENT_LIST_DIR}/run.sh
  DEPENDS velk-cmd
  USES_TERMINAL
  VERBATIM)
