/*
 * Keeps one set of navigation callbacks together with a guarded pointer to their owner, which
 * becomes null when the owner is destroyed, so that callbacks left behind are no longer called.
 */
#include "layouts/src/widgets/file_explorer/file_explorer_hooks.h"

#include <QQmlEngine>

FileExplorerHooks &FileExplorerHooks::instance()
{
    static FileExplorerHooks *hooks = new FileExplorerHooks(nullptr);
    return *hooks;
}

FileExplorerHooks *FileExplorerHooks::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

FileExplorerHooks::FileExplorerHooks(QObject *parent)
    : QObject(parent)
{
}

void FileExplorerHooks::publish(QObject *owner, bool canNavigateUp, std::function<bool()> back,
                                std::function<bool()> forward)
{
    const bool before = this->canNavigateUp();
    m_owner = owner;
    m_canNavigateUp = canNavigateUp;
    m_back = std::move(back);
    m_forward = std::move(forward);
    if (before != this->canNavigateUp())
        emit changed();
}

bool FileExplorerHooks::release(QObject *owner)
{
    // Without the null test, a null owner would match an m_owner that is already cleared and
    // report a release.
    if (!owner || m_owner != owner)
        return false;
    const bool before = canNavigateUp();
    m_owner = nullptr;
    m_canNavigateUp = false;
    m_back = {};
    m_forward = {};
    // The flag is now false, so it changed only if it was true before.
    if (before)
        emit changed();
    return true;
}

bool FileExplorerHooks::historyBack()
{
    if (!m_owner || !m_back)
        return false;
    // A copy: the step may publish again, replacing the stored function.
    const auto back = m_back;
    return back();
}

bool FileExplorerHooks::historyForward()
{
    if (!m_owner || !m_forward)
        return false;
    // Copied for the same reason as in historyBack(): replacing a function while it runs would
    // destroy its captures.
    const auto forward = m_forward;
    return forward();
}
