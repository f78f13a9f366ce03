#pragma once

#include "support/temp_folder.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>

// Fake "pnpm", "yarn" and "bun" on the inherited PATH, put there (with the login shell out of the way)
// before anything in the test program works out the tool PATH, which happens once per process. Each
// answers "--version"; any other call writes its name, arguments and the variables that matter to
// "pm-call.txt" in its working folder, then runs "fake-pm.sh" from there when the test put one.
namespace velk::test {

inline std::filesystem::path const& fake_package_managers()
{
    static TempFolder folder;
    static bool const ready = [] {
        auto const script = "#!/bin/sh\n"
                            "if [ \"$1\" = --version ]; then echo 9.9.9; exit 0; fi\n"
                            "{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' %s' \"$a\"; done; echo;\n"
                            "  echo \"CI=${CI-unset}\"; echo \"CLAUDECODE=${CLAUDECODE-unset}\";\n"
                            "  echo \"COREPACK_ENABLE_DOWNLOAD_PROMPT=${COREPACK_ENABLE_DOWNLOAD_PROMPT-unset}\";\n"
                            "  if read -r line; then echo \"stdin=$line\"; else echo stdin=none; fi; } > pm-call.txt\n"
                            "if [ -f fake-pm.sh ]; then . ./fake-pm.sh; fi\n";
        for (auto const* name : { "pnpm", "yarn", "bun" }) {
            write_text(folder / name, script);
            std::filesystem::permissions(folder / name, std::filesystem::perms::owner_all);
        }
        ::unsetenv("SHELL");
        ::setenv("PATH", (folder.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        return true;
    }();
    (void)ready;
    return folder.path();
}

// True when `pid` is still a live process after up to two seconds of waiting for it to go (a zombie counts as gone).
inline bool still_running(pid_t pid)
{
    for (int i = 0; i < 100; ++i) {
        auto const stat = read_text("/proc/" + std::to_string(pid) + "/stat");
        auto const state = stat.rfind(')');
        if (::kill(pid, 0) != 0 || (state != std::string::npos && stat.substr(state + 2, 1) == "Z"))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}
