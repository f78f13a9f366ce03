# MDX notes: time per keystroke at the end of a 1 MB .mdx note with hundreds of components and imports, and
# the time the site's Markdown dialect takes to detect, in the real app. `ninja bench-mdx` runs it.
velk_window_bench(bench-mdx ${CMAKE_CURRENT_LIST_DIR}/typing.mjs)
