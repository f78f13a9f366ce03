#include "platform/group_keeper.hpp"

#include "platform/child_launch.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velk::platform {

namespace {

// Reads "+ GROUP" and "- GROUP" lines until the pipe ends, then ends every group still listed: SIGTERM,
// up to 1.5 s (30 looks 50 ms apart), SIGKILL.
constexpr char const* keeper_script = R"(trap '' HUP INT
groups=' '
while read -r change group; do
  case $change in
  +) groups="$groups$group " ;;
  -) case $groups in *" $group "*) groups="${groups%%" $group "*} ${groups#*" $group "}" ;; esac ;;
  esac
done
set -- $groups
[ $# -gt 0 ] || exit 0
for group; do kill -s TERM -- "-$group" 2>/dev/null; done
looks=0
while [ $looks -lt 30 ]; do
  alive=
  for group; do kill -s 0 -- "-$group" 2>/dev/null && alive=1; done
  [ -n "$alive" ] || exit 0
  sleep 0.05
  looks=$((looks + 1))
done
for group; do kill -s KILL -- "-$group" 2>/dev/null; done
)";

class Keeper {
public:
    static Keeper& instance()
    {
        // Never destroyed: groups are listed and forgotten while the process exits.
        static auto* const keeper = new Keeper;
        return *keeper;
    }

    void keep(pid_t group)
    {
        std::scoped_lock lock(m_mutex);
        sweep();
        if (m_pipe < 0 && !m_failed)
            start();
        tell('+', group);
    }

    void forget(pid_t group)
    {
        std::scoped_lock lock(m_mutex);
        m_outlived.insert(group);
        sweep();
    }

private:
    // Forgets the groups of collected leaders that have no process left.
    void sweep()
    {
        for (auto it = m_outlived.begin(); it != m_outlived.end();) {
            if (::killpg(*it, 0) != 0 && errno == ESRCH) {
                tell('-', *it);
                it = m_outlived.erase(it);
            } else {
                ++it;
            }
        }
    }

    void tell(char change, pid_t group)
    {
        if (m_pipe < 0)
            return;
        auto const line = fmt::format("{} {}\n", change, group);
        // One short write is atomic on a pipe; a keeper that stopped reading only loses the line.
        if (::write(m_pipe, line.data(), line.size()) < 0 && errno == EPIPE) {
            ::close(m_pipe);
            m_pipe = -1;
        }
    }

    void start()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            m_failed = true;
            return;
        }
        char shell[] = "/bin/sh";
        char dash_c[] = "-c";
        std::string script = keeper_script;
        char name[] = "velk-group-keeper";
        char* arguments[] = { shell, dash_c, script.data(), name, nullptr };
        char path[] = "PATH=/usr/bin:/bin";
        char* environment[] = { path, nullptr };
        auto const keeper = launch({
            .program = "/bin/sh",
            .arguments = arguments,
            .environment = environment,
            .streams = { ends[0], -1, -1 },
            .group = ProcessGroup::OwnSession,
            // It must outlive us: it acts once we are gone.
            .lifetime = Lifetime::Independent,
        });
        ::close(ends[0]);
        if (!keeper) {
            ::close(ends[1]);
            m_failed = true;
            return;
        }
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        m_pipe = ends[1];
        std::thread([pid = *keeper] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        }).detach();
    }

    std::mutex m_mutex;
    // The write end of the keeper's pipe; -1 when no keeper runs.
    int m_pipe { -1 };
    bool m_failed { false };
    // Groups whose leader was collected while other processes of the group may still run.
    std::set<pid_t> m_outlived;
};

}

void keep_group(pid_t group) noexcept
{
    try {
        Keeper::instance().keep(group);
    } catch (...) {
        // Without the keeper the group still ends with us as long as Velk ends normally.
    }
}

void forget_group(pid_t group) noexcept
{
    try {
        Keeper::instance().forget(group);
    } catch (...) {
    }
}

}
