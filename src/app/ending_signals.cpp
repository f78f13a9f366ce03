#include "app/ending_signals.hpp"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velk {

namespace {

// Read by the handlers: only lock-free atomics and async-signal-safe calls below.
std::atomic<int> pipe_read { -1 };
std::atomic<int> pipe_write { -1 };
std::atomic<bool> watched { false };
std::atomic<int> received { 0 };
std::atomic<unsigned> grace { 0 };
void (*ending)(int) = nullptr;

extern "C" void on_ending_signal(int signal)
{
    int first = 0;
    if (!watched.load() || !received.compare_exchange_strong(first, signal)) {
        ending(signal);
        return;
    }
    unsigned char number = static_cast<unsigned char>(signal);
    if (::write(pipe_write.load(), &number, 1) != 1) {
        ending(signal);
        return;
    }
    ::alarm(grace.load());
}

// The shell did not finish in time (a page that never answers, a main loop held up): end the old way.
extern "C" void on_grace_over(int)
{
    ending(received.load());
}

void install(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}

void catch_ending_signals(void (*end_now)(int), unsigned grace_seconds)
{
    ending = end_now;
    grace = grace_seconds;
    int ends[2];
    if (pipe_read.load() < 0 && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        pipe_read = ends[0];
        pipe_write = ends[1];
    }
    install(SIGALRM, on_grace_over);
    for (int signal : { SIGTERM, SIGHUP })
        install(signal, on_ending_signal);
}

int watch_ending_signals()
{
    int fd = pipe_read.load();
    if (fd >= 0 && ending)
        watched = true;
    return ending ? fd : -1;
}

int ending_signal()
{
    return received.load();
}

}
