#pragma once

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <stdexcept>

// Compiler note (GCC 12, Debian 12's compiler): a lambda or a braced
// aggregate written directly inside a co_await expression is destroyed twice,
// e.g. co_await db->write([path](Session &s) { ... }) or co_await Awaiter{p}.
// Name it first and pass the name:
//     auto job = [path](Session &s) { ... };
//     co_await db->write(std::move(job));
// Calls with ordinary arguments (co_await foo(text, 5)) are not affected.

namespace platform {

// Thrown by withTimeout when the task did not finish in time.
class TimeoutError : public std::runtime_error
{
public:
    TimeoutError() : std::runtime_error("operation timed out") {}
};

// Prints an error and whatever trace the platform can give to the debug
// output, prefixed by context. The one way to report a swallowed failure.
// Printed as warnings of the category "sonarell.error", or of the library's
// own category with the overloads taking one.
void printError(const QString &context, std::exception_ptr error);
void printError(const QString &context, const std::exception &error);
void printError(const QLoggingCategory &category, const QString &context, std::exception_ptr error);
void printError(const QLoggingCategory &category, const QString &context, const std::exception &error);

// An expected failure that concerns one input (a file a reader cannot read):
// one warning line, "context: type: message", of the category, and no stack
// trace at any level, so a scan of many odd files stays readable.
void printWarning(const QLoggingCategory &category, const QString &context, const std::exception &error);

// The texts printError prints, for code that also shows them: the error's
// type and message, and the call stack at the caller, one frame a line.
QString describeError(std::exception_ptr error);
QString currentStackTrace();

// Runs a fire-and-forget task on the event loop. Any exception that escapes
// it is caught and printed with printError; it never reaches the loop.
void runDetached(QCoro::Task<> task, const QString &context = {});

// Races task against a timer. Returns the task's result, or throws
// TimeoutError when the timer fires first. The task keeps running to its own
// end after a time-out (a coroutine cannot be cancelled), its result ignored.
template<typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout);
QCoro::Task<> withTimeout(QCoro::Task<> task, std::chrono::milliseconds timeout);

// Completes on a later turn of the event loop after sender's next emission of
// signal (its arguments dropped), or after sender is destroyed; at once when
// sender is null. Resumes its caller exactly once however often the signal
// fires before that turn, and never once the waiting task has gone: an
// awaiter that a queued emission could resume a second time would run a
// finished (freed) coroutine.
template<typename T, typename Signal>
QCoro::Task<> nextEmission(T *sender, Signal signal);

} // namespace platform

#include "platform/async_impl.h"
