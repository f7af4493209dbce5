#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The bridges to a native host that the mobile and macOS builds of the same
// code talk to. On Linux no host serves them: every call fails with
// MissingImplementationError and the caller decides what follows (the
// folder removal prints it and goes on). Tests install a fake host.

// No host implements the method on the channel.
class MissingImplementationError : public std::runtime_error
{
public:
    MissingImplementationError(const QString &channel, const QString &method);
};

// The native side of the channels.
class ChannelHost
{
public:
    virtual ~ChannelHost() = default;
    // Answers a call of the application, or throws.
    virtual QCoro::Task<QVariant> invoke(QString channel, QString method, QVariant arguments) = 0;
};

// One named channel: calls go to the process-wide host; calls from the host
// reach the handler installed here.
class MethodChannel
{
public:
    using Handler = std::function<void(const QString &method, const QVariant &arguments)>;

    explicit MethodChannel(QString name);

    const QString &name() const { return m_name; }
    // Fails with MissingImplementationError when no host is installed.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;
    void setMethodCallHandler(Handler handler) { m_handler = std::move(handler); }
    // A call of the host; nothing happens without a handler.
    void receive(const QString &method, const QVariant &arguments) const;

    // The host every channel talks to; none on Linux. Returns the previous one.
    static std::shared_ptr<ChannelHost> setHost(std::shared_ptr<ChannelHost> host);
    static std::shared_ptr<ChannelHost> host();

private:
    QString m_name;
    Handler m_handler;
};

// The channel names.
inline const QString utilsChannelName = QStringLiteral("com.brackenfold.sonarell/utils");
inline const QString storageControllerChannelName = QStringLiteral("com.brackenfold.sonarell/storage_controller");

// The utils channel of the mobile host.
class AndroidUtils
{
public:
    static AndroidUtils &instance();
    QCoro::Task<> moveTaskToBack();
    const MethodChannel &channel() const { return m_channel; }

private:
    AndroidUtils();
    MethodChannel m_channel;
};

// A truth value the host delivers once.
class OneShotResult
{
public:
    // Completes the result; answers false (and prints) when it already was.
    bool complete(bool value, const char *what);
    std::optional<bool> value() const { return m_value; }

private:
    std::optional<bool> m_value;
};

// The storage controller of the mobile host.
class AndroidStorageController
{
public:
    static AndroidStorageController &instance();

    // Nothing in the application changes it.
    int version() const { return m_version; }
    const OneShotResult &deleteResult() const { return m_delete; }
    const OneShotResult &writeResult() const { return m_write; }
    MethodChannel &channel() { return m_channel; }

    // The host's storage folders, each normalised, in the host's order.
    QCoro::Task<QStringList> getStorageDirectories();

    // The handler of calls from the host: "notifyDelete" and "notifyWrite"
    // complete their result with the call's truth value; a second one of the
    // same kind is printed and ignored; other methods are ignored.
    void handleHostCall(const QString &method, const QVariant &arguments);

    // A fresh controller (tests); the application uses instance().
    AndroidStorageController();

private:
    int m_version = -1;
    OneShotResult m_delete;
    OneShotResult m_write;
    MethodChannel m_channel;
};

// The storage controller of the macOS host.
class MacOSStorageController
{
public:
    // Asks the host to give up its access to the folder ({"path": the
    // normalised path}); completes when it answers.
    static QCoro::Task<> invalidateAccess(QString folder);
};
