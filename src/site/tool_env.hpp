#pragma once

#include "platform/child_process.hpp"

#include <array>
#include <string_view>

namespace velk::site {

// Variables that make the tools a package manager runs behave as if a coding assistant drove them; a
// package-manager child never inherits them.
inline constexpr std::array<std::string_view, 21> AGENT_ENV_VARS { "AGENT", "AI_AGENT", "AIDER_API_KEY",
    "AMP_CURRENT_THREAD_ID", "ANTIGRAVITY_AGENT", "ANTIGRAVITY_PROJECT_ID", "AUGMENT_AGENT", "CLAUDECODE",
    "CODEIUM_EDITOR_APP_ROOT", "CODEX_THREAD_ID", "CRUSH", "CURSOR_TRACE_ID", "GEMINI_CLI", "OPENCODE",
    "OPENCODE_APP_INFO", "OPENCODE_BIN_PATH", "OPENCODE_MODES", "OPENCODE_SERVER", "QWEN_CODE", "REPLIT_MODE",
    "REPL_ID" };

// What every git and package-manager child gets: no Corepack download prompt, and the tool PATH (waiting
// for the login shell's answer if it is still coming), through which the program is also looked up.
void apply_tool_env(platform::ChildRequest& request);

// The package-manager child: `apply_tool_env`, standard input from the null device, the agent variables
// removed, and "CI" = "true" when `ci` (so nothing waits for an answer on a terminal).
void apply_package_manager_env(platform::ChildRequest& request, bool ci);

}
