#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

// The one way the application opens an address or a folder in the desktop's
// default application. An address that came from outside (release notes,
// web texts) opens only when it is https; a local folder opens as a file
// address built from its path, so that "#" or "?" in a name stay part of it.
// Published to QML as the singleton LinkOpener.
class LinkOpener : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Hands an address to the desktop; true when it was taken. Tests put a
    // spy in its place.
    using Handler = std::function<bool(const QUrl &)>;

    static LinkOpener &instance();
    static LinkOpener *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit LinkOpener(QObject *parent);

    // Replaces the desktop handler; an empty one restores it.
    void setHandler(Handler handler);

    // Whether an address is one openExternal() opens: https with a host.
    static bool isSafeExternal(const QUrl &url);

    // Opens an https address; anything else is refused (printed, false).
    Q_INVOKABLE bool openExternal(const QString &address);
    bool openExternal(const QUrl &url);
    // Opens a local folder (or file) in the file manager.
    Q_INVOKABLE bool openLocal(const QString &path);

signals:
    // An address was handed to the desktop.
    void opened(const QUrl &url);

private:
    bool hand(const QUrl &url);

    Handler m_handler;
};
