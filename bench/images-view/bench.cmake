# Pictures: time per keystroke at the end of a 1 MB note with 500 pictures in rows and grids, in the real
# app. `ninja bench-images-view` runs it under a private Xvfb and D-Bus session.
velk_window_bench(bench-images-view ${CMAKE_CURRENT_LIST_DIR}/keystrokes.mjs)
