#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>

namespace testwait {

// Runs a task to its end in a nested event loop and rethrows its failure
// (QCoro::waitFor would lose the exception and never return).
inline void run(QCoro::Task<> task)
{
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<> inner, std::exception_ptr &out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

template<typename T>
T run(QCoro::Task<T> task)
{
    std::exception_ptr error;
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> inner, std::exception_ptr &out, std::optional<T> &value) -> QCoro::Task<> {
        try {
            value = co_await std::move(inner);
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper(std::move(task), error, result));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace testwait
