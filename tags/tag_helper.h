#pragma once

#include "tags/helper_protocol.h"

#include <QCoroTask>
#include <QString>

#include <any>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/types.h>

class QObject;

namespace tags {

// The helper process stopped, could not be started or broke the protocol.
class TagHelperError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The process stopped before it reached the request (the ones before it
// were still unanswered): the request was never worked on, and a
// self-contained one may be sent again to a new process.
class TagHelperNotReachedError : public TagHelperError
{
public:
    using TagHelperError::TagHelperError;
};

// One long-lived "sonarell-tag-helper" process and the connection to it.
//
// The connection's input and output run on a thread of its own: it writes
// the requests, reads the replies, keeps the time-outs and decodes replies
// for their callers, and hands whatever arrived meanwhile to the owning
// thread's event loop in one go (one wake-up for many replies). The owning
// thread keeps every other part of the state.
//
// Requests are written at once and answered in order; the process is started
// on the first request after construction or after it stopped. When the
// process dies, is killed or breaks the protocol, every request still
// waiting fails with TagHelperError (TagHelperNotReachedError for the ones
// the process had not reached yet), and the next request starts a new
// process (a new generation). Lives in the thread that created it; always
// held by std::shared_ptr (each waiting request keeps it alive).
class TagHelper : public std::enable_shared_from_this<TagHelper>
{
public:
    struct Reply {
        std::uint8_t status = 0;
        std::string payload; // what follows the status byte
        // What the request's decoder made of the reply, if it has one.
        std::any decoded;
    };
    // Runs on the connection's thread when the reply arrives, before the
    // reply is handed over; must not throw and must touch nothing of the
    // owning thread.
    using ReplyDecoder = std::function<std::any(const Reply &)>;

    static std::shared_ptr<TagHelper> create();
    ~TagHelper();

    TagHelper(const TagHelper &) = delete;
    TagHelper &operator=(const TagHelper &) = delete;

    // The helper executable: beside the running program, else the one of
    // the build tree.
    static QString executablePath();

    // Starts the process when none runs; returns the generation of the
    // running process. Throws TagHelperError when it cannot be started.
    std::uint64_t ensureStarted();
    std::uint64_t generation() const { return m_generation; }
    bool isRunning() const { return m_running; }
    pid_t pid() const { return m_pid; }

    // A file handle number unique within this connection.
    std::uint32_t newHandle() { return ++m_lastHandle; }

    // Sends a frame to the process of generation and waits for its reply.
    // Fails with TagHelperError when that process is gone. With a time-out,
    // the process gets that long for the request once it reaches the
    // request (the ones before it answered); when it takes longer it is
    // killed and the request fails with platform::TimeoutError. A decoder
    // fills the reply's decoded value on the connection's thread.
    QCoro::Task<Reply> request(std::string frame, std::uint64_t generation,
                               std::optional<std::chrono::milliseconds> timeout = std::nullopt,
                               ReplyDecoder decoder = {});

    // Sends a frame whose reply nobody waits for.
    void post(std::string frame, std::uint64_t generation,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // While a Batch lives, requests are queued and written together when
    // the last Batch ends: the helper then answers them in one go.
    class Batch
    {
    public:
        explicit Batch(std::shared_ptr<TagHelper> helper) : m_helper(std::move(helper)) { ++m_helper->m_batches; }
        ~Batch()
        {
            if (--m_helper->m_batches == 0)
                m_helper->flush();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        std::shared_ptr<TagHelper> m_helper;
    };

    // Ends the process (it exits when its input closes, or is killed when
    // it does not); waiting requests fail with TagHelperError.
    void shutdown();

private:
    struct Pending {
        bool done = false;
        bool wanted = true;
        Reply reply;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return pending->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
        Reply await_resume();
    };
    // What the two threads share (the connection thread's side lives in
    // tag_helper.cpp).
    struct Channel;

    TagHelper() = default;
    std::shared_ptr<Pending> send(std::string frame, std::uint64_t generation,
                                  std::optional<std::chrono::milliseconds> timeout, ReplyDecoder decoder);
    // Starts the connection thread once.
    void startConnection();
    // Hands the queued commands to the connection thread.
    void flush();
    // Takes what the connection thread found, on the owning thread.
    void onArrivals();
    // Drops the process; returns the requests that were waiting, for the
    // caller to fail once it no longer touches this object.
    std::deque<std::shared_ptr<Pending>> stop(bool kill, const QString &reason);
    // With notReachedBehindHead, every request but the first fails with
    // TagHelperNotReachedError.
    static void failAll(std::deque<std::shared_ptr<Pending>> pending, const QString &reason,
                        bool notReachedBehindHead = false);
    // Fails the requests of a process killed after a time-out.
    static void failTimedOut(std::deque<std::shared_ptr<Pending>> pending, const QString &reason);

    bool m_running = false;
    pid_t m_pid = 0;
    std::uint64_t m_generation = 0;
    std::uint32_t m_lastHandle = 0;
    int m_batches = 0;
    std::shared_ptr<Channel> m_channel;
    QObject *m_receiver = nullptr;
    std::deque<std::shared_ptr<Pending>> m_pending;
};

} // namespace tags
