target_sources(velk_core PRIVATE
  src/site/commands.cpp
  src/site/dev_server_state.cpp
  src/site/git_messages.cpp
  src/site/git_status_parse.cpp
  src/site/shell_path.cpp
  src/site/tool_env.cpp)
