# Site-wide replace: last keystroke to the painted match list on a generated 10,000-note vault, for a word and
# a regular expression, beside ripgrep's count over the same notes: `ninja bench-replace`.
velk_window_bench(bench-replace ${CMAKE_CURRENT_LIST_DIR}/replace.mjs)
