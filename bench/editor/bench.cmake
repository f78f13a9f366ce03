# Typing: time per keystroke, from the key press to the next painted frame, at the end of a 1 MB note in
# the real app: `ninja bench-editor`. The script starts its own session bus, so the services the app wakes
# print nothing.
velk_window_bench(bench-editor ${CMAKE_CURRENT_LIST_DIR}/typing.mjs)
