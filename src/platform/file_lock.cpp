#include "platform/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace velk::platform {

StateFileLock::StateFileLock(std::filesystem::path const& file)
{
    auto lock_path = file;
    lock_path += ".lock";
    m_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (m_fd < 0)
        return;
    // Each open has its own lock, so this also orders two threads of one process.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

StateFileLock::~StateFileLock()
{
    // Closing the descriptor releases the lock; the lock file stays for the next writer.
    if (m_fd >= 0)
        ::close(m_fd);
}

}
