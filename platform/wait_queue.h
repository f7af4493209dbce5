#pragma once

#include <QThread>

#include <coroutine>
#include <deque>
#include <optional>

namespace platform {

// Coroutines waiting in arrival order, the queue behind the asynchronous
// locks and semaphores. A woken waiter is resumed from the event loop of the
// thread it suspended on, never inside the waking call.
//
//     auto waiting = queue.wait();        // name it, then await it
//     const std::optional<qsizetype> handed = co_await waiting;
//
// The awaiter must stay alive while it waits, which a named local of the
// waiting coroutine does; the queue must outlive its waiters.
class WaitQueue
{
    struct Node
    {
        std::coroutine_handle<> handle;
        QThread *thread = nullptr;
        std::optional<qsizetype> handed;
    };

public:
    class Awaiter
    {
    public:
        explicit Awaiter(WaitQueue *queue) : m_queue(queue) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle);
        // The value given to wakeOne() (what was handed over, such as a
        // slot); none when woken by wakeAll().
        std::optional<qsizetype> await_resume() const noexcept { return m_node.handed; }

    private:
        WaitQueue *m_queue;
        Node m_node;
    };

    WaitQueue() = default;
    WaitQueue(const WaitQueue &) = delete;
    WaitQueue &operator=(const WaitQueue &) = delete;

    Awaiter wait() { return Awaiter(this); }
    // Wakes the first waiter, handing it value; false when nobody waits.
    bool wakeOne(qsizetype value = 0);
    // Wakes every waiter as not handed over.
    void wakeAll();

    bool empty() const { return m_nodes.empty(); }
    int size() const { return int(m_nodes.size()); }

private:
    std::deque<Node *> m_nodes;
};

} // namespace platform
