/*
 * Awaits start-up's named steps in turn and hands a step's exception back as a value, so the
 * caller checks a result instead of catching. The process-wide start-up state is created here too.
 */
#include "app/core/startup/startup_sequence.h"

#include "platform/async.h"

#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartup, "sonarell.startup")

void StartupSequence::add(const QString &name, Step step)
{
    // Duplicate names are accepted: after adding A, B, A, replace(A) changes only the first.
    m_steps.append({name, std::move(step)});
}

bool StartupSequence::replace(const QString &name, Step step)
{
    for (Entry &entry : m_steps) {
        if (entry.name == name) {
            entry.step = std::move(step);
            return true;
        }
    }
    return false;
}

QStringList StartupSequence::names() const
{
    QStringList list;
    for (const Entry &entry : m_steps)
        list << entry.name;
    return list;
}

QCoro::Task<std::optional<StartupFailure>> StartupSequence::run()
{
    // A copy: a step may not change the list it runs from.
    const QList<Entry> steps = m_steps;
    for (const Entry &entry : steps) {
        std::exception_ptr error;
        try {
            qCDebug(lcStartup).noquote() << "Start-up:" << entry.name;
            // The step's closure stays in the copied list, within this coroutine's frame, so a
            // capturing lambda coroutine can still read its captures after suspending.
            co_await entry.step();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            StartupFailure failure{entry.name, platform::describeError(error),
                                   QStringLiteral("Start-up step \"%1\"\n%2").arg(entry.name, platform::currentStackTrace())};
            qWarning().noquote() << failure.error;
            qWarning().noquote() << failure.stackTrace;
            co_return failure;
        }
    }
    co_return std::nullopt;
}

StartupState &StartupState::instance()
{
    // Built on the first call, with restored() false.
    static StartupState state;
    return state;
}
