#pragma once

#include "files/error_text.hpp"

#include <system_error>
#include <unistd.h>
#include <utility>

namespace velk::files {

// An open descriptor, closed on every way out of the code that holds it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    // Closes now, reporting the error: on some file systems a failed write only shows up at close.
    std::error_code close()
    {
        auto fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0 ? std::error_code() : last_errno();
    }

private:
    int m_fd;
};

}
