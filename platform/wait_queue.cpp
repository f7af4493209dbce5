/*
 * Keeps suspended coroutines as pointers to nodes inside their own awaiters, and hands them to
 * resumeLater().
 */
#include "platform/wait_queue.h"

#include "platform/detail/resume.h"

namespace platform {

void WaitQueue::Awaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_node.handle = handle;
    m_node.thread = QThread::currentThread();
    m_queue->m_nodes.push_back(&m_node);
}

bool WaitQueue::wakeOne(qsizetype value)
{
    if (m_nodes.empty())
        return false;
    Node *next = m_nodes.front();
    m_nodes.pop_front();
    // Set before the handover: the waiter reads it on resuming, and its node may be gone after
    // that.
    next->handed = value;
    detail::resumeLater(next->handle, next->thread);
    return true;
}

void WaitQueue::wakeAll()
{
    auto nodes = std::exchange(m_nodes, {});
    for (Node *node : nodes)
        detail::resumeLater(node->handle, node->thread);
}

} // namespace platform
