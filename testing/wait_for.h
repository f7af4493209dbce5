#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace testsupport {

// Runs a task to its end in a nested event loop and returns its result,
// rethrowing its exception. QCoro 0.8's QCoro::waitFor never returns when the
// task throws (its loop is only quit on success); use this one in tests.
template<typename T>
T waitFor(QCoro::Task<T> &task)
{
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    auto capture = [](QCoro::Task<T> &task, std::exception_ptr &error, auto &result) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    QCoro::waitFor(capture(task, error, result));
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template<typename T>
T waitFor(QCoro::Task<T> &&task)
{
    return testsupport::waitFor(task);
}

} // namespace testsupport
