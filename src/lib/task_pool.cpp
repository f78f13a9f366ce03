#include "lib/task_pool.hpp"

#include <pthread.h>

namespace velk {

TaskPool::TaskPool(std::string name, std::size_t threads)
    : m_name(std::move(name))
    , m_size(threads)
{
}

TaskPool::~TaskPool()
{
    {
        std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

void TaskPool::post(std::function<void()> job)
{
    {
        std::scoped_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // The threads start with the first job: a pool that is never asked for anything costs nothing, and a
        // process that ends at once has no thread still starting.
        if (m_threads.empty())
            for (std::size_t i = 0; i < m_size; ++i)
                m_threads.emplace_back([this] { work(); });
    }
    m_ready.notify_one();
}

void TaskPool::work()
{
    pthread_setname_np(pthread_self(), m_name.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

}
