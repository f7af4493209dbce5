#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The folder browser's process-wide hooks: whether the browser can go up a
// folder, and its history's back and forward steps, which the mouse's
// back/forward buttons call first on the folders tab. The browser built last
// owns them; a browser that goes away resets them only while they are still
// its own, so an older browser disposed after a newer one was built (a tab
// cross-fade) leaves the newer one's hooks in place.
class FileExplorerHooks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canNavigateUp READ canNavigateUp NOTIFY changed FINAL)

public:
    static FileExplorerHooks &instance();
    static FileExplorerHooks *create(QQmlEngine *, QJSEngine *);
    explicit FileExplorerHooks(QObject *parent);

    bool canNavigateUp() const { return m_owner && m_canNavigateUp; }
    QObject *owner() const { return m_owner; }

    // Points the hooks at this browser's operations.
    void publish(QObject *owner, bool canNavigateUp, std::function<bool()> back, std::function<bool()> forward);
    // Resets the hooks (no flag, no steps) when they belong to owner; true
    // when they did.
    bool release(QObject *owner);

    // The owner's history steps: true when it moved; false without an owner.
    Q_INVOKABLE bool historyBack();
    Q_INVOKABLE bool historyForward();

signals:
    void changed();

private:
    QPointer<QObject> m_owner;
    bool m_canNavigateUp = false;
    std::function<bool()> m_back;
    std::function<bool()> m_forward;
};
