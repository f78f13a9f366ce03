target_sources(velk_core PRIVATE
  src/astro/commands.cpp
  src/astro/component_props.cpp
  src/astro/component_scan.cpp
  src/astro/config_eval.cpp
  src/astro/content_root.cpp
  src/astro/detect_project.cpp
  src/astro/learn_project.cpp
  src/astro/learn_routes.cpp
  src/astro/module_resolution.cpp
  src/astro/package_manager_probe.cpp
  src/astro/route_probe.cpp
  src/astro/scanners.cpp
  src/astro/schemas.cpp
  src/astro/site_config.cpp
  src/astro/site_config_patch.cpp
  src/astro/site_traits.cpp)
