#pragma once

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

// Runs only the last of a burst of actions, one quiet delay after it. A
// single-shot timer of the event loop; it dies with its owner, so an owner
// that is gone never sees its pending action run. Also the QML type
// `Debouncer { delay: 1000 }` with run(function) and dispose().
class Debouncer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Milliseconds; a change applies to the next run.
    Q_PROPERTY(int delay READ delayMilliseconds WRITE setDelayMilliseconds NOTIFY delayChanged FINAL)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged FINAL)

public:
    explicit Debouncer(QObject *owner = nullptr);
    Debouncer(std::chrono::milliseconds delay, QObject *owner);

    std::chrono::milliseconds delay() const { return m_delay; }
    int delayMilliseconds() const { return int(m_delay.count()); }
    void setDelayMilliseconds(int delay);
    bool pending() const { return m_timer.isActive(); }

    // Cancels the pending action, if any, and runs this one after the delay.
    void run(std::function<void()> action);
    Q_INVOKABLE void run(const QJSValue &action);
    // Cancels the pending action, if any.
    Q_INVOKABLE void dispose();

signals:
    void delayChanged();
    void pendingChanged();

private:
    void start();

    std::chrono::milliseconds m_delay{0};
    QTimer m_timer;
    std::function<void()> m_action;
};
