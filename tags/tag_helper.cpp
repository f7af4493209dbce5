#include "tags/tag_helper.h"

#include "tags/helper_protocol.h"

#include "platform/async.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tags {
namespace {

Q_LOGGING_CATEGORY(lcHelper, "sonarell.tags.helper")

constexpr int kReapIntervalMs = 20;
constexpr int kReapAttemptsBeforeKill = 100; // 2 seconds

// Collects an ended (or ending) helper so that it leaves no zombie. A helper
// that was asked to exit but has not after a while is killed.
void reap(pid_t pid, int attempt = 0)
{
    if (pid <= 0)
        return;
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR))
        return;
    if (attempt == kReapAttemptsBeforeKill)
        ::kill(pid, SIGKILL);
    if (!QCoreApplication::instance()) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return;
    }
    QTimer::singleShot(kReapIntervalMs, QCoreApplication::instance(), [pid, attempt] { reap(pid, attempt + 1); });
}

void dropNotifier(QSocketNotifier *&notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    // It may be the one emitting right now.
    if (QCoreApplication::instance())
        notifier->deleteLater();
    else
        delete notifier;
    notifier = nullptr;
}

} // namespace

std::shared_ptr<TagHelper> TagHelper::create()
{
    std::shared_ptr<TagHelper> helper(new TagHelper);
    helper->m_timer = new QTimer;
    helper->m_timer->setSingleShot(true);
    QObject::connect(helper->m_timer, &QTimer::timeout, [raw = helper.get()] { raw->onTimer(); });
    return helper;
}

TagHelper::~TagHelper()
{
    // Nobody waits for these any more (a waiting request keeps us alive).
    stop(false, QStringLiteral("tag helper closed"));
    m_timer->stop();
    m_timer->disconnect();
    if (QCoreApplication::instance())
        m_timer->deleteLater();
    else
        delete m_timer;
}

QString TagHelper::executablePath()
{
    static const QString path = [] {
        const QString name = QStringLiteral("sonarell-tag-helper");
        if (QCoreApplication::instance()) {
            const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
            if (beside.isFile() && beside.isExecutable())
                return beside.absoluteFilePath();
        }
        return QStringLiteral(SONARELL_TAG_HELPER_BUILD_PATH);
    }();
    return path;
}

std::uint64_t TagHelper::ensureStarted()
{
    if (m_fd >= 0)
        return m_generation;

    const QByteArray path = QFile::encodeName(executablePath());
    // One socket pair per direction: taking a reply off its pair then never
    // wakes the helper, which sleeps on the other pair waiting for requests.
    int requests[2];
    int replies[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests) != 0)
        throw TagHelperError(std::string("cannot create the tag helper's socket: ") + std::strerror(errno));
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, replies) != 0) {
        const int error = errno;
        ::close(requests[0]);
        ::close(requests[1]);
        throw TagHelperError(std::string("cannot create the tag helper's socket: ") + std::strerror(error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, requests[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, replies[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(requests[1]);
    ::close(replies[1]);
    if (error != 0) {
        ::close(requests[0]);
        ::close(replies[0]);
        throw TagHelperError("cannot start " + path.toStdString() + ": " + std::strerror(error));
    }
    ::fcntl(requests[0], F_SETFL, ::fcntl(requests[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(replies[0], F_SETFL, ::fcntl(replies[0], F_GETFL) | O_NONBLOCK);

    m_fd = replies[0];
    m_requestFd = requests[0];
    m_pid = pid;
    ++m_generation;
    m_frames = {};
    m_out.clear();
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, [this] { onReadable(); });
    m_writeNotifier = new QSocketNotifier(m_requestFd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, [this] { flush(); });
    return m_generation;
}

TagHelper::Reply TagHelper::Awaiter::await_resume()
{
    if (pending->error)
        std::rethrow_exception(pending->error);
    return std::move(pending->reply);
}

QCoro::Task<TagHelper::Reply> TagHelper::request(std::string frame, std::uint64_t generation,
                                                 std::optional<std::chrono::milliseconds> timeout)
{
    auto self = shared_from_this();
    // A named awaiter: GCC 12 mishandles braced temporaries in co_await.
    Awaiter awaiter{self->send(std::move(frame), generation, timeout)};
    Reply reply = co_await awaiter;
    co_return reply;
}

void TagHelper::post(std::string frame, std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout)
{
    send(std::move(frame), generation, timeout)->wanted = false;
}

std::shared_ptr<TagHelper::Pending> TagHelper::send(std::string frame, std::uint64_t generation,
                                                    std::optional<std::chrono::milliseconds> timeout)
{
    auto pending = std::make_shared<Pending>();
    pending->timeout = timeout;
    if (m_fd < 0 || generation != m_generation) {
        pending->done = true;
        pending->error = std::make_exception_ptr(TagHelperError("the tag helper that held this file has stopped"));
        return pending;
    }
    m_pending.push_back(pending);
    if (m_pending.size() == 1)
        startHead();
    m_out += frame;
    if (m_batches == 0)
        flush();
    return pending;
}

void TagHelper::startHead()
{
    if (m_pending.empty() || !m_pending.front()->timeout)
        return;
    auto &head = *m_pending.front();
    head.deadline = std::chrono::steady_clock::now() + *head.timeout;
    // A running timer is checked against the current head when it fires.
    if (!m_timer->isActive() || m_timer->remainingTime() > head.timeout->count())
        m_timer->start(*head.timeout);
}

void TagHelper::onTimer()
{
    if (m_pending.empty() || !m_pending.front()->timeout)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = m_pending.front()->deadline;
    if (now < deadline) {
        m_timer->start(std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
        return;
    }
    auto self = shared_from_this();
    const QString reason = QStringLiteral("the tag helper was killed after a time-out");
    qCWarning(lcHelper).noquote() << reason << "(pid" << m_pid << ")";
    auto pending = stop(true, reason);
    // The first request someone waits for learns of the time-out (the late
    // one, or the first behind an unanswered open); the rest of the stop.
    auto late = std::find_if(pending.begin(), pending.end(), [](const auto &p) { return p->wanted; });
    if (late != pending.end()) {
        auto first = std::move(*late);
        pending.erase(late);
        first->done = true;
        first->error = std::make_exception_ptr(platform::TimeoutError());
        if (first->waiter)
            first->waiter.resume();
    }
    failAll(std::move(pending), reason);
}

void TagHelper::flush()
{
    while (!m_out.empty() && m_fd >= 0) {
        const auto n = ::send(m_requestFd, m_out.data(), m_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_out.erase(0, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        // The process is gone; reading sees the end and fails the requests.
        m_out.clear();
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void TagHelper::onReadable()
{
    auto self = shared_from_this();
    std::deque<std::shared_ptr<Pending>> completed;
    std::deque<std::shared_ptr<Pending>> failed;
    QString failure;

    bool ended = false;
    char buffer[64 * 1024];
    for (;;) {
        const auto n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            m_frames.append(buffer, std::size_t(n));
            // A short read drained the socket; more data wakes us again.
            if (std::size_t(n) < sizeof buffer)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        ended = true;
        break;
    }

    while (auto payload = m_frames.next()) {
        if (m_pending.empty() || payload->empty()) {
            failure = QStringLiteral("the tag helper sent an unexpected reply");
            break;
        }
        auto pending = std::move(m_pending.front());
        m_pending.pop_front();
        pending->reply.status = std::uint8_t((*payload)[0]);
        pending->reply.payload = payload->substr(1);
        pending->done = true;
        if (pending->wanted)
            completed.push_back(std::move(pending));
        startHead();
    }
    if (m_frames.broken())
        failure = QStringLiteral("the tag helper sent a malformed reply");

    if (!failure.isEmpty()) {
        qCWarning(lcHelper).noquote() << failure << "(pid" << m_pid << ")";
        failed = stop(true, failure);
    } else if (ended) {
        failure = QStringLiteral("the tag helper stopped");
        qCWarning(lcHelper).noquote() << failure << "(pid" << m_pid << ")";
        failed = stop(false, failure);
    }

    // From here on this object may be released by whoever resumes.
    for (auto &pending : completed) {
        if (pending->waiter)
            pending->waiter.resume();
    }
    failAll(std::move(failed), failure);
}

void TagHelper::shutdown()
{
    auto self = shared_from_this();
    const QString reason = QStringLiteral("tag helper closed");
    failAll(stop(false, reason), reason);
}

std::deque<std::shared_ptr<TagHelper::Pending>> TagHelper::stop(bool kill, const QString &reason)
{
    Q_UNUSED(reason);
    if (m_fd < 0)
        return {};
    dropNotifier(m_readNotifier);
    dropNotifier(m_writeNotifier);
    ::close(m_fd);
    ::close(m_requestFd);
    m_fd = -1;
    m_requestFd = -1;
    if (kill)
        ::kill(m_pid, SIGKILL);
    reap(m_pid);
    m_pid = 0;
    m_frames = {};
    m_out.clear();
    m_timer->stop();
    return std::exchange(m_pending, {});
}

void TagHelper::failAll(std::deque<std::shared_ptr<Pending>> pending, const QString &reason)
{
    for (auto &p : pending) {
        p->done = true;
        p->error = std::make_exception_ptr(TagHelperError(reason.toStdString()));
        if (p->waiter && p->wanted)
            p->waiter.resume();
    }
}

} // namespace tags
