# Real keys: typing through the X server at 50 keys a second into a small, a 1 MB and a 20 MB note in the
# real app; the lag from each key to the editor's document, and when the autosave starts after the last key.
# `ninja bench-keys` runs it under a private Xvfb; the script starts its own session bus.
velk_window_bench(bench-keys ${CMAKE_CURRENT_LIST_DIR}/real-keys.mjs)
