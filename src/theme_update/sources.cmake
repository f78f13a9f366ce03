# libzip reads release archives; only theme updates use it.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(velk_core PUBLIC PkgConfig::LIBZIP)

target_sources(velk_core PRIVATE
  src/theme_update/apply.cpp
  src/theme_update/carry_dependencies.cpp
  src/theme_update/carry_marked.cpp
  src/theme_update/commands.cpp
  src/theme_update/detect.cpp
  src/theme_update/download_release.cpp
  src/theme_update/file_plan.cpp
  src/theme_update/finish.cpp
  src/theme_update/latest_release.cpp
  src/theme_update/prepare.cpp
  src/theme_update/release_cache.cpp
  src/theme_update/release_endpoints.cpp
  src/theme_update/release_http.cpp
  src/theme_update/release_paths.cpp
  src/theme_update/run_step.cpp
  src/theme_update/site_files.cpp
  src/theme_update/site_git.cpp
  src/theme_update/theme.cpp
  src/theme_update/unzip.cpp
  src/theme_update/update_journal.cpp
  src/theme_update/update_script.cpp
  src/theme_update/versions.cpp)
