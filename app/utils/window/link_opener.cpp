/*
 * Hands addresses to the desktop's default application. Both openExternal() overloads meet in one
 * check, while openLocal() builds its file address without it; all end in hand(), which calls the
 * handler, warns on refusal and emits opened() on success.
 */
#include "app/utils/window/link_opener.h"

#include <QDesktopServices>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLinkOpener, "sonarell.links")

LinkOpener &LinkOpener::instance()
{
    static LinkOpener *opener = new LinkOpener(nullptr); // lives until the process ends
    return *opener;
}

LinkOpener *LinkOpener::create(QQmlEngine *, QJSEngine *)
{
    LinkOpener *opener = &instance();
    QJSEngine::setObjectOwnership(opener, QJSEngine::CppOwnership);
    return opener;
}

LinkOpener::LinkOpener(QObject *parent)
    : QObject(parent)
{
}

void LinkOpener::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool LinkOpener::isSafeExternal(const QUrl &url)
{
    // QUrl lower-cases the scheme, so HTTPS passes too.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool LinkOpener::openExternal(const QString &address)
{
    // StrictMode makes a malformed address invalid instead of repairing it, so the check refuses
    // it.
    return openExternal(QUrl(address, QUrl::StrictMode));
}

bool LinkOpener::openExternal(const QUrl &url)
{
    if (!isSafeExternal(url)) {
        // User names and passwords stay out of the log, and long addresses are cut to 200
        // characters.
        qCWarning(lcLinkOpener).noquote() << "Not opened (only https addresses open):"
                                          << url.toDisplayString(QUrl::RemoveUserInfo).left(200);
        return false;
    }
    return hand(url);
}

bool LinkOpener::openLocal(const QString &path)
{
    if (path.isEmpty())
        return false;
    return hand(QUrl::fromLocalFile(path));
}

bool LinkOpener::hand(const QUrl &url)
{
    // An empty std::function is false, which selects the desktop.
    const bool taken = m_handler ? m_handler(url) : QDesktopServices::openUrl(url);
    if (!taken)
        qCWarning(lcLinkOpener).noquote() << "The desktop did not open" << url.toDisplayString(QUrl::RemoveUserInfo);
    else
        emit opened(url);
    return taken;
}
