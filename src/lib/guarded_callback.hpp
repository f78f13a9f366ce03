#pragma once

#include <mutex>
#include <utility>

namespace velk {

// One process-wide callback that any thread may replace or call. The callback is copied out under the
// lock and called after it is released, so it may itself replace the callback or take its time.
template<typename Function>
class GuardedCallback {
public:
    void set(Function function)
    {
        std::scoped_lock lock(m_mutex);
        m_function = std::move(function);
    }

    // Calls the callback when one is set; does nothing otherwise.
    template<typename... Args>
    void operator()(Args&&... args) const
    {
        Function function;
        {
            std::scoped_lock lock(m_mutex);
            function = m_function;
        }
        if (function)
            function(std::forward<Args>(args)...);
    }

private:
    mutable std::mutex m_mutex;
    Function m_function;
};

}
