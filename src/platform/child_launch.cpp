#include "platform/child_launch.hpp"

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velk::platform {

namespace {

// What the child reads, and where it leaves the error that kept it from running the program. The child
// shares our memory until its exec (CLONE_VM), and we wait for that (CLONE_VFORK), so it writes here.
struct ChildStart {
    LaunchPlan const* plan { nullptr };
    pid_t parent { 0 };
    int error { 0 };
};

[[noreturn]] void give_up(ChildStart& start, int error)
{
    start.error = error;
    ::_exit(127);
}

// Our handlers must never run in the child: it shares our memory until the exec. An ignored SIGPIPE would
// stay ignored across the exec, so it goes back to its default too.
void reset_signal_handlers()
{
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0)
            continue;
        bool const handled = (current.sa_flags & SA_SIGINFO) != 0
            ? current.sa_sigaction != nullptr
            : current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
        if (!handled && number != SIGPIPE)
            continue;
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        sigemptyset(&reset.sa_mask);
        ::sigaction(number, &reset, nullptr);
    }
}

// Makes the descriptor `source` (-1: the null device) the child's descriptor `target`.
int place_stream(int source, int target)
{
    if (source == target)
        return ::fcntl(target, F_SETFD, 0) == 0 ? 0 : errno;
    bool const null_device = source < 0;
    if (null_device && (source = ::open("/dev/null", target == 0 ? O_RDONLY : O_WRONLY)) < 0)
        return errno;
    if (source != target && ::dup2(source, target) < 0)
        return errno;
    if (null_device && source != target)
        ::close(source);
    return 0;
}

// Descriptors a library opened without close-on-exec must not reach the program.
void close_from_three()
{
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
    rlimit limit {};
    auto const highest = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536))
        : 65536;
    for (int fd = 3; fd < highest; ++fd)
        ::close(fd);
}

// The child, up to its exec. Only system calls from here: the child shares our memory.
int child_main(void* opaque)
{
    auto& start = *static_cast<ChildStart*>(opaque);
    auto const& plan = *start.plan;
    reset_signal_handlers();
    if (plan.group == ProcessGroup::Own && ::setpgid(0, 0) != 0)
        give_up(start, errno);
    if (plan.group == ProcessGroup::OwnSession && ::setsid() < 0)
        give_up(start, errno);
    if (plan.lifetime == Lifetime::EndsWithVelk) {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
            give_up(start, errno);
        // Velk may have ended before the call took effect; then no signal would ever come.
        if (::getppid() != start.parent)
            ::_exit(127);
    }
    for (int target = 0; target < 3 && !plan.inherit_streams; ++target) {
        if (int failure = place_stream(plan.streams[static_cast<std::size_t>(target)], target))
            give_up(start, failure);
    }
    close_from_three();
    if (plan.working_dir && ::chdir(plan.working_dir) != 0)
        give_up(start, errno);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(plan.program, plan.arguments, plan.environment);
    give_up(start, errno);
}

// Runs on the spawning thread only, which owns the child's stack.
std::expected<pid_t, std::error_code> make_child(LaunchPlan const& plan)
{
    constexpr std::size_t stack_size = 64 * 1024;
    alignas(64) static char stack[stack_size];
    ChildStart start { &plan, ::getpid(), 0 };
    pid_t const pid = ::clone(child_main, stack + stack_size, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    if (pid < 0)
        return std::unexpected(std::error_code(errno, std::generic_category()));
    if (start.error != 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        return std::unexpected(std::error_code(start.error, std::generic_category()));
    }
    return pid;
}

// The thread that makes every child. It never ends, and it blocks every signal, so no handler of ours can
// run in a child before it has reset them.
class Spawner {
public:
    static Spawner& instance()
    {
        // Never destroyed: children may still be made while the process exits.
        static auto* const spawner = new Spawner;
        return *spawner;
    }

    std::expected<pid_t, std::error_code> run(LaunchPlan const& plan)
    {
        std::promise<std::expected<pid_t, std::error_code>> answer;
        auto made = answer.get_future();
        {
            std::scoped_lock lock(m_mutex);
            m_jobs.push_back({ &plan, &answer });
        }
        m_ready.notify_one();
        return made.get();
    }

private:
    struct Job {
        LaunchPlan const* plan;
        std::promise<std::expected<pid_t, std::error_code>>* answer;
    };

    Spawner()
    {
        std::thread([this] { work(); }).detach();
    }

    void work()
    {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
        ::pthread_setname_np(::pthread_self(), "velk-spawner");
        while (true) {
            Job job {};
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_jobs.empty(); });
                job = m_jobs.front();
                m_jobs.pop_front();
            }
            job.answer->set_value(make_child(*job.plan));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
};

}

std::expected<pid_t, std::error_code> launch(LaunchPlan const& plan)
{
    return Spawner::instance().run(plan);
}

}
