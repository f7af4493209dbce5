/*
 * Holds back an action until the delay has passed without another run(), keeping just the latest
 * one. Both run() overloads end in start(), which restarts the single-shot timer; the timeout
 * takes the stored action out and calls it, and dispose() drops it. pendingChanged marks the timer
 * turning active or inactive, not a restart.
 */
#include "app/utils/widgets/debouncer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDebouncer, "sonarell.debouncer")

Debouncer::Debouncer(QObject *owner)
    : Debouncer(std::chrono::milliseconds(0), owner)
{
}

Debouncer::Debouncer(std::chrono::milliseconds delay, QObject *owner)
    : QObject(owner)
    , m_delay(delay)
    , m_timer(this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        emit pendingChanged();
        // The action may run the debouncer again: take it first.
        std::function<void()> action = std::move(m_action);
        m_action = nullptr;
        if (action)
            action();
    });
}

void Debouncer::setDelayMilliseconds(int delay)
{
    delay = std::max(0, delay);
    if (delay == m_delay.count())
        return;
    // A timer already running keeps its old delay; the new one applies from the next start().
    m_delay = std::chrono::milliseconds(delay);
    emit delayChanged();
}

void Debouncer::run(std::function<void()> action)
{
    m_action = std::move(action);
    start();
}

void Debouncer::run(const QJSValue &action)
{
    // A rejected value leaves an action that is already waiting untouched.
    if (!action.isCallable()) {
        qCWarning(lcDebouncer) << "run: not a function; nothing scheduled";
        return;
    }
    run([action]() mutable {
        const QJSValue result = action.call();
        if (result.isError())
            qCWarning(lcDebouncer).noquote() << "the debounced action failed:" << result.toString();
    });
}

void Debouncer::start()
{
    const bool was = m_timer.isActive();
    m_timer.start(m_delay);
    if (!was)
        emit pendingChanged();
}

void Debouncer::dispose()
{
    m_action = nullptr;
    if (m_timer.isActive()) {
        m_timer.stop();
        emit pendingChanged();
    }
}
