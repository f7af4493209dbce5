#pragma once

// QCoro::waitFor() of QCoro 0.8 never returns when the task fails: the
// exception stays in its inner coroutine and the nested loop keeps running.
// awaitTask() runs a task to its end the same way but hands its result or its
// exception to the caller.

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace testing_await {

template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr &error) {
    try {
        co_return co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> capture(QCoro::Task<> task, std::exception_ptr &error) {
    try {
        co_await task;
        co_return true;
    } catch (...) {
        error = std::current_exception();
    }
    co_return false;
}

} // namespace testing_await

template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::exception_ptr error;
    [[maybe_unused]] auto result = QCoro::waitFor(testing_await::capture(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}
