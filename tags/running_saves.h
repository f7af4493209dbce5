#pragma once

#include <QCoroTask>
#include <QObject>

namespace tags {

// Counts the tag saves running in this process, so that the program can let
// them end before it does: a save cut short leaves the file as it was, and
// the user's edit is lost.
class RunningSaves : public QObject
{
    Q_OBJECT

public:
    static RunningSaves &instance();

    int count() const { return m_count; }
    // Completes once no save runs (at once when none does).
    QCoro::Task<> idle();

    // Counts one save for as long as it lives.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

signals:
    void countChanged(int count);

private:
    RunningSaves() = default;

    int m_count = 0;
};

} // namespace tags
