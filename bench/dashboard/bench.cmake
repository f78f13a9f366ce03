# Dashboard: a generated 5,000-entry blog with covers and a synced schema in the real app; the time to the grid
# painted, the longest stretch of the build check and a collection audit. `ninja bench-dashboard` runs it under a
# private Xvfb and D-Bus session.
velk_window_bench(bench-dashboard ${CMAKE_CURRENT_LIST_DIR}/dashboard.mjs)
