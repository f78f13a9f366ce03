# Typing with spell check, link checks and link completion at work, at the end of a 1 MB note full of links
# and misspellings: `ninja bench-links`.
velk_window_bench(bench-links ${CMAKE_CURRENT_LIST_DIR}/typing.mjs)
