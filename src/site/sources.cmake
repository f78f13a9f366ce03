target_sources(velk_core PRIVATE
  src/site/astro_sync.cpp
  src/site/commands.cpp
  src/site/dev_server.cpp
  src/site/dev_server_status.cpp
  src/site/dev_server_state.cpp
  src/site/git_messages.cpp
  src/site/git_probes.cpp
  src/site/git_publish.cpp
  src/site/git_pull.cpp
  src/site/git_remote_status.cpp
  src/site/git_runner.cpp
  src/site/git_status.cpp
  src/site/git_status_parse.cpp
  src/site/output_text.cpp
  src/site/package_manager.cpp
  src/site/shell_path.cpp
  src/site/tool_env.cpp)
