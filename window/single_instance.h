#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QThread;
class SingleInstanceServer;

// One running instance per user. The first process listens on a local socket
// in the user's runtime folder (user-only access); a later launch hands its
// arguments over to it and ends.
//
// Wire format, one message per connection: a 4-byte big-endian length, then
// that many bytes of UTF-8 JSON, a list of text. At most 64 KiB, and all of it
// within the per-peer deadline (1 second), else the connection is cut. The
// running instance answers one byte (0x01) once it has taken the arguments.
//
// The socket is served on a thread of its own, every peer at once: a busy
// window or peers that connect and send nothing cannot keep a real launch
// from being answered. Taken arguments reach argumentsReceived on the
// instance's own thread when its event loop is free; those that arrive
// before anything listens to the signal wait for the first listener.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Primary,    // this process is the running instance
        HandedOver, // the arguments went to the running instance; exit 0
        Failed,     // a running instance exists but did not take them
    };

    struct Options
    {
        // Per peer: the whole message within this time.
        std::chrono::milliseconds readTimeout{1000};
        qsizetype maximumMessageSize = 64 * 1024;
        int maximumConnections = 64;
        // A launch's whole hand-over, tries after a cut-off connection
        // included.
        std::chrono::milliseconds answerTimeout{8000};
    };

    struct Claim
    {
        Outcome outcome = Outcome::Primary;
        // The listening instance when this process is the primary one (null
        // when it could not listen; the application then runs on its own).
        std::unique_ptr<SingleInstance> instance;
        QString message;
    };

    // "com.brackenfold.sonarell.socket" in the runtime folder
    // ($XDG_RUNTIME_DIR, or Qt's private fallback).
    static QString defaultSocketPath();

    // The first thing main() does, before anything opens a database, the
    // library or a bus name: becomes the running instance, or hands arguments
    // to it. Blocks for a short while; needs a QCoreApplication. The claim is
    // taken under a lock file, so two launches at the same instant end as one
    // instance; a socket left behind by a crashed instance is replaced. The
    // primary instance stays available as current(). Why a hand-over failed
    // goes to *message when given.
    static Outcome claim(const QStringList &arguments, QString *message = nullptr);
    // The process's listening instance after claim(), else null.
    static SingleInstance *current();

    // claim() at the given socket path, leaving the instance to the caller.
    static Claim claimAt(const QString &socketPath, const QStringList &arguments, const Options &options);
    static Claim claimAt(const QString &socketPath, const QStringList &arguments) { return claimAt(socketPath, arguments, Options{}); }

    ~SingleInstance() override;

    QString socketPath() const { return m_socketPath; }

signals:
    // The arguments of a later launch, in their order.
    void argumentsReceived(const QStringList &arguments);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    explicit SingleInstance(const Options &options);
    bool listen(const QString &socketPath, QString *error);
    void take(const QStringList &arguments);

    Options m_options;
    QString m_socketPath;
    QThread *m_thread = nullptr;
    SingleInstanceServer *m_server = nullptr;
    // Lists that came before anything listened to argumentsReceived.
    QList<QStringList> m_waiting;
};
