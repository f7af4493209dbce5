/*
 * Reports exceptions to the log with their demangled type and a stack trace, and supports
 * coroutines that run unawaited, under a time limit or until a signal arrives. The printError
 * functions share print, and runDetached ends in one of them when its task throws. EmissionWait is
 * a one-shot: fire cuts the connections given to hold and resumes the waiting coroutine from the
 * event loop.
 */
#include "platform/async.h"

#include <QDebug>
#include <QLoggingCategory>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace platform {

Q_LOGGING_CATEGORY(lcErrors, "sonarell.error")

namespace {

QString demangle(const char *name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence free. A name it can't decode, such as
    // a plain C function's, is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && text ? text.get() : name);
}

// The call stack at the point of reporting, one frame a line, without the
// reporting functions themselves. Names are those the dynamic symbol table
// gives; the rest shows as module and offset.
QString stackTrace(int skip)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    // One block holds the array and its strings, so a single free is enough. On failure it is null
    // and each frame prints as "?".
    std::unique_ptr<char *, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QString text;
    for (int i = skip; i < count; ++i) {
        QString line = symbols ? QString::fromLocal8Bit(symbols.get()[i]) : QStringLiteral("?");
        // "module(mangled+0x12) [0x...]": demangle the symbol part.
        const qsizetype open = line.indexOf(u'(');
        const qsizetype plus = line.indexOf(u'+', open);
        // In "lib.so(_ZN1a1bEv+0x12)" open is 6 and plus 16, so nine characters are demangled and
        // the line reads "lib.so(a::b()+0x12)". For "(+0x12)" there is no name and the line stays
        // as it is.
        if (open >= 0 && plus > open + 1) {
            const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
            line = line.left(open + 1) + demangle(mangled.constData()) + line.mid(plus);
        }
        text += QStringLiteral("\n    #%1 %2").arg(i - skip).arg(line);
    }
    return text;
}

QString describe(const std::exception &error)
{
    return QStringLiteral("%1: %2").arg(demangle(typeid(error).name()), QString::fromUtf8(error.what()));
}

QString describe(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined, so it is answered first.
    if (!error)
        return QStringLiteral("(no error)");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return describe(e);
    } catch (...) {
        // Works only inside a handler, while the exception is current: a thrown 42 is described as
        // "int (not a std::exception)".
        const std::type_info *type = abi::__cxa_current_exception_type();
        return QStringLiteral("%1 (not a std::exception)").arg(type ? demangle(type->name()) : QStringLiteral("unknown exception"));
    }
}

void print(const QLoggingCategory &category, const QString &context, const QString &what)
{
    const QString prefix = context.isEmpty() ? QString() : context + QStringLiteral(": ");
    // Skips stackTrace, print and the printError above it, so a further function in between would
    // need a larger count. Without noquote the line breaks would be escaped.
    qCWarning(category).noquote() << prefix + what + QStringLiteral("\n  Stack trace:") + stackTrace(3);
}

// Both parameters are taken by value because the coroutine may outlive the call in runDetached; a
// reference to its context could dangle.
QCoro::Task<> runCatching(QCoro::Task<> task, QString context)
{
    try {
        co_await task;
    } catch (...) {
        printError(context, std::current_exception());
    }
}

} // namespace

void printError(const QString &context, std::exception_ptr error)
{
    print(lcErrors(), context, describe(error));
}

void printError(const QString &context, const std::exception &error)
{
    print(lcErrors(), context, describe(error));
}

void printError(const QLoggingCategory &category, const QString &context, std::exception_ptr error)
{
    print(category, context, describe(error));
}

void printError(const QLoggingCategory &category, const QString &context, const std::exception &error)
{
    print(category, context, describe(error));
}

void printWarning(const QLoggingCategory &category, const QString &context, const std::exception &error)
{
    const QString prefix = context.isEmpty() ? QString() : context + QStringLiteral(": ");
    qCWarning(category).noquote() << prefix + describe(error);
}

QString describeError(std::exception_ptr error)
{
    return describe(error);
}

QString currentStackTrace()
{
    // Skips stackTrace and this function; trimming removes the line break and indent before the
    // first frame.
    return stackTrace(2).trimmed();
}

void runDetached(QCoro::Task<> task, const QString &context)
{
    // The returned task is dropped at once: a QCoro task that is destroyed
    // before it ends detaches and frees itself when done.
    runCatching(std::move(task), context);
}

QCoro::Task<> withTimeout(QCoro::Task<> task, std::chrono::milliseconds timeout)
{
    return detail::withTimeoutImpl<void>(std::move(task), timeout);
}

namespace detail {

EmissionWait::~EmissionWait()
{
    disconnect();
}

void EmissionWait::disconnect()
{
    // Emptying the members makes repeated calls harmless, as fire, hold and the destructor may
    // each come here.
    QObject::disconnect(std::exchange(m_emission, {}));
    QObject::disconnect(std::exchange(m_destroyed, {}));
}

void EmissionWait::hold(QMetaObject::Connection emission, QMetaObject::Connection destroyed)
{
    m_emission = std::move(emission);
    m_destroyed = std::move(destroyed);
    // The signal may come before the connections are handed over. fire then had nothing to cut, so
    // it is done here.
    if (m_fired)
        disconnect();
}

void EmissionWait::fire()
{
    disconnect();
    // Later calls stop here, so at most one resumption is ever scheduled.
    if (std::exchange(m_fired, true))
        return;
    // Resumed on a later turn, not inside the emission; and only while the
    // waiting coroutine still exists (it holds the last reference).
    const std::weak_ptr<EmissionWait> weak = weak_from_this();
    // The object must be owned by a shared_ptr, or weak is empty and nobody is resumed. alive
    // keeps it in existence while the coroutine runs on and drops its own reference.
    QTimer::singleShot(0, [weak] {
        const std::shared_ptr<EmissionWait> alive = weak.lock();
        if (!alive)
            return;
        // The handle is cleared before resuming, so it can't be resumed twice.
        if (const std::coroutine_handle<> waiter = std::exchange(alive->m_waiter, nullptr))
            waiter.resume();
    });
}

} // namespace detail

} // namespace platform
