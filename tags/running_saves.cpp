/*
 * Tracks the tag saves of this process and cleans up after those that were cut short. A Scope
 * raises the count while a save runs, and idle() waits on that count. A Note writes the path of
 * the file being saved into the notes folder and deletes it at the end; a process that is killed
 * leaves it there. At the next start removeLeftCopies() reads such notes and deletes the hidden
 * copies beside the files they name, so the notes folder must be set before either is used.
 */
#include "tags/running_saves.h"

#include "platform/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcSaves, "sonarell.tags.saves", QtInfoMsg)

// Whether name is the hidden copy a save of the file base makes: the
// prefix and the six letters or digits mkostemp puts in.
bool isCopyName(const std::string &name, const std::string &base)
{
    // For the base "song.mp3" the prefix has 24 characters, so a name of 30 such as
    // ".song.mp3.sonarell-save-a1B2c3" matches.
    const std::string prefix = "." + base + ".sonarell-save-";
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes the copies of the file at path (resolved as a save resolves it).
int removeCopiesOf(const std::string &path)
{
    char resolved[PATH_MAX];
    // For a link, the copy is looked for beside the link's target. If the path cannot be resolved,
    // say because the file is gone, it is used as noted.
    const std::string target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
    const auto slash = target.rfind('/');
    // "/music/a.mp3" gives the folder "/music", "/a.mp3" gives "/", and a bare "a.mp3" gives the
    // current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty())
        return 0;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    // Checking and unlinking relative to this descriptor keeps both in the folder being listed,
    // even if its path changes meanwhile. It belongs to dir, and closedir() closes it.
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isCopyName(name, base))
            continue;
        struct stat info {};
        // Only a plain file: never a link or a folder of that name.
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(dirFd, name.c_str(), 0) == 0) {
            ++removed;
            qCInfo(lcSaves).noquote() << "Removed the copy an interrupted tag save left:"
                                      << QFile::decodeName(QByteArray::fromStdString(folder + "/" + name));
        } else {
            qCWarning(lcSaves).noquote() << "Cannot remove the copy an interrupted tag save left:"
                                         << QFile::decodeName(QByteArray::fromStdString(folder + "/" + name)) << "-"
                                         << std::strerror(errno);
        }
    }
    ::closedir(dir);
    return removed;
}

} // namespace

namespace tags {

RunningSaves &RunningSaves::instance()
{
    static RunningSaves *saves = new RunningSaves; // lives until the process ends
    return *saves;
}

QCoro::Task<> RunningSaves::idle()
{
    // One save may end and another start in the same turn: two emissions,
    // one resumption.
    while (m_count > 0)
        co_await platform::nextEmission(this, &RunningSaves::countChanged);
}

RunningSaves::Scope::Scope()
{
    RunningSaves &saves = instance();
    // The count changes before the signal goes out, so a receiver that calls count() sees the new
    // value.
    ++saves.m_count;
    emit saves.countChanged(saves.m_count);
}

RunningSaves::Scope::~Scope()
{
    RunningSaves &saves = instance();
    --saves.m_count;
    emit saves.countChanged(saves.m_count);
}

void RunningSaves::setNotesDirectory(const QString &directory)
{
    m_notesDirectory = directory;
}

int RunningSaves::removeLeftCopies()
{
    if (m_notesDirectory.isEmpty())
        return 0;
    const QDir notes(m_notesDirectory);
    int removed = 0;
    // Each file in this folder is taken for a note and removed once read, so the folder must hold
    // nothing else.
    for (const QString &name : notes.entryList(QDir::Files | QDir::Hidden)) {
        QFile note(notes.filePath(name));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QByteArray path = note.readAll();
        note.close();
        // A zero byte would end the path early in the C calls and make them look beside a
        // different file.
        if (!path.isEmpty() && !path.contains('\0'))
            removed += removeCopiesOf(path.toStdString());
        note.remove();
    }
    return removed;
}

RunningSaves::Note::Note(const QString &path)
{
    RunningSaves &saves = instance();
    if (saves.m_notesDirectory.isEmpty())
        return;
    QDir().mkpath(saves.m_notesDirectory);
    // The process id and a running number keep names apart: the second note of process 4711 is
    // "save-4711-2".
    m_file = QDir(saves.m_notesDirectory)
                 .filePath(QStringLiteral("save-%1-%2").arg(QCoreApplication::applicationPid()).arg(++saves.m_notes));
    QFile file(m_file);
    // Stored as an absolute path because the next start may have another working directory, and in
    // the file system's own encoding because removeCopiesOf() passes the bytes on unchanged.
    const QByteArray bytes = QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    // The flush brings out write errors that buffering would otherwise hide until the file closes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        qCWarning(lcSaves).noquote() << "Cannot note the running tag save in" << m_file << "-" << file.errorString();
        // A path written only in part could name another file, so no such note may stay. The save
        // itself goes on without one.
        file.remove();
        m_file.clear();
    }
}

RunningSaves::Note::~Note()
{
    if (!m_file.isEmpty() && !m_kept)
        QFile::remove(m_file);
}

} // namespace tags
