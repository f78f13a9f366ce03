# Bringing in a photo: paste-to-link and drop-to-link time for a 12-megapixel photo in the real app (shrunk
# to 2400 pixels wide on the page's canvas), beside ImageMagick's `convert -resize 2400x -quality 85` of the
# same file in the same run. `ninja bench-images-insert` runs it under a private Xvfb and D-Bus session.
velk_window_bench(bench-images-insert ${CMAKE_CURRENT_LIST_DIR}/paste.mjs)
