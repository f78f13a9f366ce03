#pragma once

#include <glib-object.h>
#include <utility>

namespace velk::gtk {

// Owns one reference to a GObject. It adopts the reference it is given (a "transfer full" return such as
// webkit_web_context_new()); use retain() to take a new one on an object you only borrow.
template<typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted)
        : m_object(adopted)
    {
    }
    static GObjectPtr retain(T* borrowed) { return GObjectPtr(borrowed ? static_cast<T*>(g_object_ref(borrowed)) : nullptr); }

    GObjectPtr(GObjectPtr&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    GObjectPtr& operator=(GObjectPtr&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    GObjectPtr(GObjectPtr const&) = delete;
    GObjectPtr& operator=(GObjectPtr const&) = delete;
    ~GObjectPtr() { reset(); }

    void reset()
    {
        if (auto* object = std::exchange(m_object, nullptr))
            g_object_unref(object);
    }
    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object { nullptr };
};

}
