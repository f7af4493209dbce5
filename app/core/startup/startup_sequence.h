#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Why start-up stopped: the failing step, the error's text and the stack
// trace printed with it.
struct StartupFailure
{
    QString step;
    QString error;
    QString stackTrace;
};

// An ordered list of named asynchronous steps, run one after the other: each
// completes before the next begins. The first step that throws ends the run;
// the steps after it do not run. Steps can be replaced by name, so tests can
// put a failing or recording step in any place.
class StartupSequence
{
public:
    using Step = std::function<QCoro::Task<>()>;

    void add(const QString &name, Step step);
    // Replaces the step of that name; false when there is none.
    bool replace(const QString &name, Step step);
    QStringList names() const;

    // Runs the steps in order. On a failure prints the error and the stack
    // trace (two debug prints) and answers them; nothing when every step ran.
    QCoro::Task<std::optional<StartupFailure>> run();

private:
    struct Entry
    {
        QString name;
        Step step;
    };
    QList<Entry> m_steps;
};

// Start-up's progress as the rest of the application needs to know it.
class StartupState
{
public:
    static StartupState &instance();

    // True once the saved playback state has been handed to the player (or a
    // launch request has replaced it): only from then on may a close store
    // the playback state, so a close during start-up or after a failed start
    // never overwrites the saved queue with an empty one.
    bool restored() const { return m_restored; }
    void markRestored() { m_restored = true; }

    // Tests start over.
    void reset() { m_restored = false; }

private:
    bool m_restored = false;
};
