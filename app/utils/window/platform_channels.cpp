/*
 * Carries calls between the application and a native host over named channels. An outgoing call
 * goes through invokeMethod() to the one host slot shared by the whole process, and its answer
 * returns through the awaited task. A call from the host enters at receive() and runs the handler
 * of that channel; the Android controller installs its handler on construction and turns
 * notifications into results that complete once. With the slot empty, an outgoing call ends in
 * MissingImplementationError.
 */
#include "app/utils/window/platform_channels.h"

#include <QDir>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcChannels, "sonarell.channels")

namespace {

// Returned by reference so that setHost() can exchange the slot's content in place.
std::shared_ptr<ChannelHost> &processHost()
{
    static std::shared_ptr<ChannelHost> host;
    return host;
}

} // namespace

MissingImplementationError::MissingImplementationError(const QString &channel, const QString &method)
    : std::runtime_error(QStringLiteral("No implementation found for method %1 on channel %2")
                             .arg(method, channel)
                             .toStdString())
{
}

MethodChannel::MethodChannel(QString name)
    : m_name(std::move(name))
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // The local copy keeps this host alive until its answer arrives, even when setHost() replaces
    // it while the call is suspended.
    const std::shared_ptr<ChannelHost> host = processHost();
    if (!host)
        throw MissingImplementationError(m_name, method);
    const QString name = m_name;
    QVariant answer = co_await host->invoke(name, method, arguments);
    co_return answer;
}

void MethodChannel::receive(const QString &method, const QVariant &arguments) const
{
    if (m_handler)
        m_handler(method, arguments);
}

std::shared_ptr<ChannelHost> MethodChannel::setHost(std::shared_ptr<ChannelHost> host)
{
    // After the swap the parameter holds the previous host, so a test can put it back later.
    std::swap(processHost(), host);
    return host;
}

std::shared_ptr<ChannelHost> MethodChannel::host()
{
    return processHost();
}

AndroidUtils &AndroidUtils::instance()
{
    static AndroidUtils utils;
    return utils;
}

AndroidUtils::AndroidUtils()
    : m_channel(utilsChannelName)
{
}

QCoro::Task<> AndroidUtils::moveTaskToBack()
{
    co_await m_channel.invokeMethod(QStringLiteral("moveTaskToBack"));
}

bool OneShotResult::complete(bool value, const char *what)
{
    // Tests whether a value is present, not whether it is true: after a first false, a later true
    // is refused and false stays.
    if (m_value) {
        qCWarning(lcChannels) << what << "arrived again after it completed; ignored";
        return false;
    }
    m_value = value;
    return true;
}

AndroidStorageController &AndroidStorageController::instance()
{
    static AndroidStorageController controller;
    return controller;
}

AndroidStorageController::AndroidStorageController()
    : m_channel(storageControllerChannelName)
{
    m_channel.setMethodCallHandler([this](const QString &method, const QVariant &arguments) {
        handleHostCall(method, arguments);
    });
}

void AndroidStorageController::handleHostCall(const QString &method, const QVariant &arguments)
{
    qCDebug(lcChannels).noquote() << method << arguments.toString();
    if (method == u"notifyDelete")
        m_delete.complete(arguments.toBool(), "notifyDelete");
    else if (method == u"notifyWrite")
        m_write.complete(arguments.toBool(), "notifyWrite");
}

QCoro::Task<QStringList> AndroidStorageController::getStorageDirectories()
{
    const QVariant answer = co_await m_channel.invokeMethod(QStringLiteral("getStorageDirectories"));
    QStringList folders;
    for (const QVariant &entry : answer.toList()) {
        const QString path = entry.toString();
        // An entry that does not convert to text is dropped here too, since toString() gives an
        // empty string for it.
        if (path.isEmpty())
            continue;
        folders.append(QDir::cleanPath(path));
    }
    co_return folders;
}

QCoro::Task<> MacOSStorageController::invalidateAccess(QString folder)
{
    static const MethodChannel channel(storageControllerChannelName);
    // The path is normalised before it is sent: "/music//rock/" goes out as "/music/rock".
    const QVariantMap arguments{{QStringLiteral("path"), QDir::cleanPath(folder)}};
    co_await channel.invokeMethod(QStringLiteral("invalidateAccess"), arguments);
}
