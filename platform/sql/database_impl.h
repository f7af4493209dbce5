#pragma once

// Template part of platform/sql/database.h; include that header instead.

#include <QThread>

#include <exception>
#include <optional>
#include <type_traits>
#include <variant>

namespace platform::sql {

struct Database::JobAwaiter
{
    Database *database;
    Target target;
    std::function<void(Session &)> *job;

    bool await_ready() const noexcept { return false; }
    // The job is queued only once this coroutine is suspended, so its end can
    // never race the suspension.
    void await_suspend(std::coroutine_handle<> waiter)
    {
        database->post(target, std::move(*job), waiter, QThread::currentThread());
    }
    void await_resume() const noexcept {}
};

template<typename R, typename Fn>
QCoro::Task<R> Database::run(Target target, Fn fn)
{
    static_assert(!std::is_reference_v<R>, "a job returns its result by value");
    // Keeps the connections alive until the job has run.
    const std::shared_ptr<Database> self = shared_from_this();
    checkOpen();

    std::optional<std::conditional_t<std::is_void_v<R>, std::monostate, R>> value;
    std::exception_ptr error;
    // Runs on the connection's thread; fn, value and error live in this
    // coroutine's frame, which stays suspended until the job has finished.
    std::function<void(Session &)> job = [&fn, &value, &error](Session &session) {
        try {
            if constexpr (std::is_void_v<R>) {
                fn(session);
                value.emplace();
            } else {
                value.emplace(fn(session));
            }
        } catch (...) {
            error = std::current_exception();
        }
    };
    JobAwaiter awaiter{this, target, &job};
    co_await awaiter;
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*value);
}

template<typename Fn>
auto Database::write(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>
{
    using R = std::invoke_result_t<Fn, Session &>;
    return run<R>(Target::Writer, std::move(fn));
}

template<typename Fn>
auto Database::transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>
{
    using R = std::invoke_result_t<Fn, Session &>;
    auto inTransaction = [fn = std::move(fn)](Session &session) mutable -> R {
        Transaction transaction(session);
        if constexpr (std::is_void_v<R>) {
            fn(session);
            transaction.commit();
        } else {
            R result = fn(session);
            transaction.commit();
            return result;
        }
    };
    return run<R>(Target::Writer, std::move(inTransaction));
}

template<typename Fn>
auto Database::read(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, Session &>>
{
    using R = std::invoke_result_t<Fn, Session &>;
    return run<R>(Target::Reader, std::move(fn));
}

} // namespace platform::sql
