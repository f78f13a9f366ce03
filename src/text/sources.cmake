target_sources(velk_core PRIVATE
  src/text/editor_text.cpp
  src/text/slug.cpp
  src/text/utf8_text.cpp
  src/text/web_url.cpp)
