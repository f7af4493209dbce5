#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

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

    // The folder where every running save leaves a note naming its file, so
    // that the hidden copy a save cut short leaves behind (the program or the
    // helper killed) is found at the next start. Unset, no note is kept.
    void setNotesDirectory(const QString &directory);
    QString notesDirectory() const { return m_notesDirectory; }

    // Removes the hidden copies that the saves noted by earlier runs left
    // beside their files, and the notes. Only files named exactly as a save
    // names its copy of that file are removed. Returns how many copies went.
    // Call it at start, before any save runs.
    int removeLeftCopies();

    // A note for the save of one file, kept while it lives; keep() leaves it
    // for the next start (the helper stopped before it could clean up).
    class Note
    {
    public:
        explicit Note(const QString &path);
        ~Note();
        Note(const Note &) = delete;
        Note &operator=(const Note &) = delete;
        void keep() { m_kept = true; }

    private:
        QString m_file;
        bool m_kept = false;
    };

signals:
    void countChanged(int count);

private:
    RunningSaves() = default;

    int m_count = 0;
    QString m_notesDirectory;
    int m_notes = 0;
};

} // namespace tags
