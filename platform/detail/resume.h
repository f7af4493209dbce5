#pragma once

#include <QThread>

#include <coroutine>

namespace platform::detail {

// Resumes a suspended coroutine from the event loop of the given thread (the
// thread it suspended on) instead of from the caller's stack. Releasing a lock
// or a permit therefore never runs another coroutine's code inside the
// releasing call, and a chain of hand-overs cannot grow the stack.
void resumeLater(std::coroutine_handle<> handle, QThread *thread);

} // namespace platform::detail
