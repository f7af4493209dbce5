#pragma once

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace medialibrary::testing {

// Counts how often a file is opened, by anyone, through inotify. The kernel
// merges repeated opens that were not taken in between, so a count above
// zero is a lower bound; zero is exact.
class OpenCounter
{
public:
    explicit OpenCounter(const QString &path)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0)
            throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
        if (::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN) < 0)
            throw std::runtime_error("inotify_add_watch " + path.toStdString() + ": " + std::strerror(errno));
    }
    ~OpenCounter() { ::close(m_fd); }
    OpenCounter(const OpenCounter &) = delete;
    OpenCounter &operator=(const OpenCounter &) = delete;

    // The opens since the last call.
    int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const auto n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return opens;
            for (ssize_t offset = 0; offset < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                if (event->mask & IN_OPEN)
                    ++opens;
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
};

} // namespace medialibrary::testing
