#include "tags/tag_helper.h"

#include "tags/helper_protocol.h"

#include "platform/async.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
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

} // namespace

using Clock = std::chrono::steady_clock;

// What the owning thread and the connection thread share. The owning thread
// queues commands (a new process, a request, dropping the process); the
// connection thread answers with arrivals (a reply, or how the process
// failed), each tagged with the process generation it belongs to.
struct TagHelper::Channel
{
    struct Start {
        std::uint64_t generation = 0;
        int replyFd = -1;
        int requestFd = -1;
    };
    struct Send {
        std::string frame;
        std::optional<std::chrono::milliseconds> timeout;
        ReplyDecoder decoder;
    };
    struct Stop {};
    using Command = std::variant<Start, Send, Stop>;

    enum class Kind : std::uint8_t { reply, unexpected, malformed, ended, timedOut };
    struct Arrival {
        Kind kind = Kind::reply;
        std::uint64_t generation = 0;
        Reply reply;
    };

    // The owning thread's commands not handed over yet (a Batch holds them).
    std::vector<Command> queued;

    std::mutex mutex;
    std::vector<Command> commands; // guarded by mutex
    std::vector<Arrival> arrivals; // guarded by mutex
    bool quit = false;             // guarded by mutex
    int wakeFd = -1;
    // Has the owning thread take the arrivals; called on the connection thread.
    std::function<void()> announce;
    std::thread thread;

    ~Channel()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake() const
    {
        const std::uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    // Hands the queued commands over, waking the connection thread.
    void handOver()
    {
        if (queued.empty())
            return;
        bool idle = false;
        {
            std::lock_guard lock(mutex);
            idle = commands.empty();
            if (idle)
                commands.swap(queued);
            else
                std::move(queued.begin(), queued.end(), std::back_inserter(commands));
        }
        queued.clear();
        // A thread with commands waiting has been woken already.
        if (idle)
            wake();
    }

    void run();
};

// The connection thread: writes requests, reads and splits replies, keeps
// the clock of the request at the head (it starts when the reply before it
// arrives), and decodes replies for their callers.
void TagHelper::Channel::run()
{
    struct InFlight {
        std::optional<std::chrono::milliseconds> timeout;
        ReplyDecoder decoder;
    };
    std::uint64_t generation = 0;
    int replyFd = -1;
    int requestFd = -1;
    // Whether the process is still read and written (it has not failed).
    bool alive = false;
    std::string out;
    std::deque<InFlight> inFlight;
    std::optional<Clock::time_point> deadline;
    helper::FrameReader frames;
    std::vector<Command> taken;
    std::vector<Arrival> found;

    const auto drop = [&] {
        if (replyFd >= 0)
            ::close(replyFd);
        if (requestFd >= 0)
            ::close(requestFd);
        replyFd = requestFd = -1;
        alive = false;
        out.clear();
        inFlight.clear();
        deadline.reset();
        frames = {};
    };
    const auto startHead = [&] {
        deadline.reset();
        if (!inFlight.empty() && inFlight.front().timeout)
            deadline = Clock::now() + *inFlight.front().timeout;
    };
    // The process failed: the owning thread drops it (and its descriptors
    // with a Stop); until then nothing more is read or written.
    const auto fail = [&](Kind kind) {
        found.push_back({kind, generation, {}});
        alive = false;
        out.clear();
        deadline.reset();
    };

    char buffer[64 * 1024];
    for (;;) {
        bool quitting = false;
        {
            std::lock_guard lock(mutex);
            quitting = quit;
            taken.swap(commands);
        }
        // Commands are taken even when quitting: a process handed over
        // meanwhile has its descriptors closed below.
        for (Command &command : taken) {
            if (auto *start = std::get_if<Start>(&command)) {
                drop();
                generation = start->generation;
                replyFd = start->replyFd;
                requestFd = start->requestFd;
                alive = true;
            } else if (auto *send = std::get_if<Send>(&command)) {
                if (!alive)
                    continue;
                out += send->frame;
                inFlight.push_back({send->timeout, std::move(send->decoder)});
                if (inFlight.size() == 1)
                    startHead();
            } else {
                drop();
            }
        }
        taken.clear();
        if (quitting)
            break;

        while (alive && !out.empty()) {
            const auto n = ::send(requestFd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                out.erase(0, std::size_t(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // The process is gone; reading sees the end and fails the requests.
            out.clear();
        }

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {wakeFd, POLLIN, 0};
        const nfds_t replyIndex = count;
        if (alive) {
            fds[count++] = {replyFd, POLLIN, 0};
            if (!out.empty())
                fds[count++] = {requestFd, POLLOUT, 0};
        }
        int waitMs = -1;
        if (alive && deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            waitMs = int(std::clamp<long long>(left, 0, 24 * 3600 * 1000));
        }
        if (::poll(fds, count, waitMs) < 0 && errno != EINTR)
            qCWarning(lcHelper).noquote() << "tag helper connection: poll failed:" << std::strerror(errno);

        if (fds[0].revents & POLLIN) {
            std::uint64_t value = 0;
            while (::read(wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
            }
        }
        if (alive && count > replyIndex && fds[replyIndex].revents != 0) {
            bool ended = false;
            for (;;) {
                const auto n = ::recv(replyFd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    frames.append(buffer, std::size_t(n));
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
            while (alive) {
                auto payload = frames.next();
                if (!payload)
                    break;
                if (inFlight.empty() || payload->empty()) {
                    fail(Kind::unexpected);
                    break;
                }
                InFlight head = std::move(inFlight.front());
                inFlight.pop_front();
                Arrival arrival{Kind::reply, generation, {}};
                arrival.reply.status = std::uint8_t((*payload)[0]);
                arrival.reply.payload = payload->substr(1);
                if (head.decoder) {
                    try {
                        arrival.reply.decoded = head.decoder(arrival.reply);
                    } catch (...) {
                        // A decoder does not throw; should one, the caller
                        // decodes the reply itself.
                        arrival.reply.decoded.reset();
                    }
                }
                found.push_back(std::move(arrival));
                startHead();
            }
            if (alive && frames.broken())
                fail(Kind::malformed);
            if (alive && ended)
                fail(Kind::ended);
        }
        if (alive && deadline && Clock::now() >= *deadline)
            fail(Kind::timedOut);

        if (!found.empty()) {
            bool first = false;
            {
                std::lock_guard lock(mutex);
                first = arrivals.empty();
                if (first)
                    arrivals.swap(found);
                else
                    std::move(found.begin(), found.end(), std::back_inserter(arrivals));
            }
            found.clear();
            // The owning thread takes everything that arrived until it runs.
            if (first)
                announce();
        }
    }
    drop();
}

std::shared_ptr<TagHelper> TagHelper::create()
{
    std::shared_ptr<TagHelper> helper(new TagHelper);
    helper->m_channel = std::make_shared<Channel>();
    helper->m_receiver = new QObject;
    return helper;
}

TagHelper::~TagHelper()
{
    // Nobody waits for these any more (a waiting request keeps us alive).
    stop(false, QStringLiteral("tag helper closed"));
    if (m_channel->thread.joinable()) {
        {
            std::lock_guard lock(m_channel->mutex);
            m_channel->quit = true;
        }
        m_channel->wake();
        m_channel->thread.join();
    }
    // Arrivals still posted to it are dropped with it.
    if (QCoreApplication::instance())
        m_receiver->deleteLater();
    else
        delete m_receiver;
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
    if (m_running)
        return m_generation;
    startConnection();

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

    m_pid = pid;
    ++m_generation;
    m_running = true;
    m_channel->queued.push_back(Channel::Start{m_generation, replies[0], requests[0]});
    m_channel->handOver();
    return m_generation;
}

void TagHelper::startConnection()
{
    if (m_channel->thread.joinable())
        return;
    if (m_channel->wakeFd < 0)
        m_channel->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_channel->wakeFd < 0)
        throw TagHelperError(std::string("cannot create the tag helper's wake-up event: ") + std::strerror(errno));
    QObject *receiver = m_receiver;
    std::weak_ptr<TagHelper> weak = weak_from_this();
    m_channel->announce = [receiver, weak] {
        QMetaObject::invokeMethod(
            receiver,
            [weak] {
                if (const auto self = weak.lock())
                    self->onArrivals();
            },
            Qt::QueuedConnection);
    };
    // The thread holds the channel, never the helper.
    try {
        m_channel->thread = std::thread([channel = m_channel.get()] { channel->run(); });
    } catch (const std::system_error &e) {
        throw TagHelperError(std::string("cannot start the tag helper's connection thread: ") + e.what());
    }
}

TagHelper::Reply TagHelper::Awaiter::await_resume()
{
    if (pending->error)
        std::rethrow_exception(pending->error);
    return std::move(pending->reply);
}

QCoro::Task<TagHelper::Reply> TagHelper::request(std::string frame, std::uint64_t generation,
                                                 std::optional<std::chrono::milliseconds> timeout,
                                                 ReplyDecoder decoder)
{
    auto self = shared_from_this();
    // A named awaiter: GCC 12 mishandles braced temporaries in co_await.
    Awaiter awaiter{self->send(std::move(frame), generation, timeout, std::move(decoder))};
    Reply reply = co_await awaiter;
    co_return reply;
}

void TagHelper::post(std::string frame, std::uint64_t generation, std::optional<std::chrono::milliseconds> timeout)
{
    send(std::move(frame), generation, timeout, {})->wanted = false;
}

std::shared_ptr<TagHelper::Pending> TagHelper::send(std::string frame, std::uint64_t generation,
                                                    std::optional<std::chrono::milliseconds> timeout,
                                                    ReplyDecoder decoder)
{
    auto pending = std::make_shared<Pending>();
    if (!m_running || generation != m_generation) {
        pending->done = true;
        pending->error = std::make_exception_ptr(TagHelperError("the tag helper that held this file has stopped"));
        return pending;
    }
    m_pending.push_back(pending);
    m_channel->queued.push_back(Channel::Send{std::move(frame), timeout, std::move(decoder)});
    if (m_batches == 0)
        flush();
    return pending;
}

void TagHelper::flush()
{
    m_channel->handOver();
}

void TagHelper::onArrivals()
{
    auto self = shared_from_this();
    std::vector<Channel::Arrival> arrivals;
    {
        std::lock_guard lock(m_channel->mutex);
        arrivals.swap(m_channel->arrivals);
    }

    std::deque<std::shared_ptr<Pending>> completed;
    std::deque<std::shared_ptr<Pending>> failed;
    std::deque<std::shared_ptr<Pending>> timedOut;
    QString failure;
    const auto failWith = [&](const QString &reason, bool kill) {
        failure = reason;
        qCWarning(lcHelper).noquote() << reason << "(pid" << m_pid << ")";
        return stop(kill, reason);
    };
    for (Channel::Arrival &arrival : arrivals) {
        // What a dropped process sent is no one's any more.
        if (!m_running || arrival.generation != m_generation)
            continue;
        switch (arrival.kind) {
        case Channel::Kind::reply: {
            if (m_pending.empty()) {
                failed = failWith(QStringLiteral("the tag helper sent an unexpected reply"), true);
                break;
            }
            auto pending = std::move(m_pending.front());
            m_pending.pop_front();
            pending->reply = std::move(arrival.reply);
            pending->done = true;
            if (pending->wanted)
                completed.push_back(std::move(pending));
            break;
        }
        case Channel::Kind::unexpected:
            failed = failWith(QStringLiteral("the tag helper sent an unexpected reply"), true);
            break;
        case Channel::Kind::malformed:
            failed = failWith(QStringLiteral("the tag helper sent a malformed reply"), true);
            break;
        case Channel::Kind::ended:
            failed = failWith(QStringLiteral("the tag helper stopped"), false);
            break;
        case Channel::Kind::timedOut:
            timedOut = failWith(QStringLiteral("the tag helper was killed after a time-out"), true);
            break;
        }
    }

    // From here on this object may be released by whoever resumes.
    for (auto &pending : completed) {
        if (pending->waiter)
            pending->waiter.resume();
    }
    if (!timedOut.empty())
        failTimedOut(std::move(timedOut), failure);
    failAll(std::move(failed), failure, true);
}

void TagHelper::failTimedOut(std::deque<std::shared_ptr<Pending>> pending, const QString &reason)
{
    // The first request someone waits for learns of the time-out (the late
    // one, or the first behind an unanswered open); the ones behind it were
    // never reached.
    auto late = std::find_if(pending.begin(), pending.end(), [](const auto &p) { return p->wanted; });
    std::deque<std::shared_ptr<Pending>> before(pending.begin(), late);
    std::deque<std::shared_ptr<Pending>> behind;
    std::shared_ptr<Pending> first;
    if (late != pending.end()) {
        first = std::move(*late);
        behind.assign(std::next(late), pending.end());
    }
    failAll(std::move(before), reason);
    if (first) {
        first->done = true;
        first->error = std::make_exception_ptr(platform::TimeoutError());
    }
    for (auto &p : behind) {
        p->done = true;
        p->error = std::make_exception_ptr(TagHelperNotReachedError(reason.toStdString()));
    }
    // The ones behind go first, so that when they are sent again they keep
    // their place before whatever the late one's caller sends next.
    for (auto &p : behind) {
        if (p->waiter && p->wanted)
            p->waiter.resume();
    }
    if (first && first->waiter)
        first->waiter.resume();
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
    if (!m_running)
        return {};
    m_running = false;
    // Requests not handed over yet die with the process; the connection
    // thread closes its descriptors, which lets a live helper exit.
    std::erase_if(m_channel->queued,
                  [](const Channel::Command &command) { return std::holds_alternative<Channel::Send>(command); });
    m_channel->queued.push_back(Channel::Stop{});
    m_channel->handOver();
    if (kill)
        ::kill(m_pid, SIGKILL);
    reap(m_pid);
    m_pid = 0;
    return std::exchange(m_pending, {});
}

void TagHelper::failAll(std::deque<std::shared_ptr<Pending>> pending, const QString &reason,
                        bool notReachedBehindHead)
{
    // All are marked before any waiter runs: a resumed waiter may send again.
    bool head = true;
    for (auto &p : pending) {
        p->done = true;
        if (notReachedBehindHead && !head)
            p->error = std::make_exception_ptr(TagHelperNotReachedError(reason.toStdString()));
        else
            p->error = std::make_exception_ptr(TagHelperError(reason.toStdString()));
        head = false;
    }
    // Not-reached ones first (see failTimedOut()).
    if (notReachedBehindHead && pending.size() > 1)
        std::rotate(pending.begin(), std::next(pending.begin()), pending.end());
    for (auto &p : pending) {
        if (p->waiter && p->wanted)
            p->waiter.resume();
    }
}

} // namespace tags
