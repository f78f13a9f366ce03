# Blocks: a 1 MB note full of drawn blocks in the real app: the time to its first painted frame and to its
# first diagram, and per keystroke at its end. `ninja bench-blocks` runs it under a private Xvfb; the script
# starts its own session bus, so the services the app wakes print nothing.
velk_window_bench(bench-blocks ${CMAKE_CURRENT_LIST_DIR}/blocks.mjs)
