#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velk {

// A fixed set of worker threads, started with the first job, taking jobs in order of arrival. Jobs must not throw.
class TaskPool {
public:
    TaskPool(std::string name, std::size_t threads);
    ~TaskPool();
    TaskPool(TaskPool const&) = delete;
    TaskPool& operator=(TaskPool const&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping { false };
    std::size_t m_size;
    std::vector<std::thread> m_threads;
};

}
