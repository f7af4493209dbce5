// The first two messages that carry the service's metadata dictionary, sent
// from two threads at the same moment, as at every start of the program: the
// thread that answers property reads replies to a Get of Metadata while the
// application's thread announces a new Metadata with PropertiesChanged.
//
// The D-Bus type system of the process is fresh only once, so each trial is
// a process of its own (this program started with --trial) on the test's
// private bus; many trials, a few at a time. A trial passes when both
// messages reach a client on the bus with the dictionary intact; libdbus
// aborts the process when a message is built with a wrong signature.

#include "mpris/media_player2.h"
#include "mpris/mpris_dictionary.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kCatchPath = QStringLiteral("/catch");

// Keeps the first call it receives, unanswered: a real call whose reply
// another thread then builds.
class Catcher : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        const std::lock_guard lock(m_mutex);
        if (!m_message)
            m_message = message;
        return true;
    }
    std::optional<QDBusMessage> message() const
    {
        const std::lock_guard lock(m_mutex);
        return m_message;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<QDBusMessage> m_message;
};

// Receives the announcement on the client's side.
class Listener : public QObject
{
    Q_OBJECT

public:
    std::optional<QDBusMessage> received;

public slots:
    void onChanged(const QDBusMessage &message)
    {
        if (!received)
            received = message;
    }
};

mpris::Dictionary metadata(const QString &title)
{
    mpris::Dictionary dictionary;
    dictionary.insert(QStringLiteral("mpris:trackid"),
                      QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
    dictionary.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(30000000)));
    dictionary.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("First"), QStringLiteral("Second")});
    dictionary.insert(QStringLiteral("xesam:title"), title);
    dictionary.insert(QStringLiteral("xesam:url"), QStringLiteral("file:///music/%1.ogg").arg(title));
    return dictionary;
}

// The dictionary a variant on the bus carries, or none when it carries
// anything else.
std::optional<mpris::Dictionary> dictionaryIn(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1StringView("a{sv}"))
        return std::nullopt;
    mpris::Dictionary dictionary;
    argument >> dictionary;
    return dictionary;
}

bool waitUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "trial: %s\n", what);
    return 2;
}

// One trial: 0 when both messages arrived intact.
int runTrial(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection service = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("service"));
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    if (!service.isConnected() || !client.isConnected())
        return fail("no session bus");

    // The service's types, registered as the service registers them.
    mpris::registerDBusTypes();
    const mpris::Dictionary stored = metadata(QStringLiteral("Stored"));
    const mpris::Dictionary announced = metadata(QStringLiteral("Announced"));

    Catcher catcher;
    if (!service.registerVirtualObject(kCatchPath, &catcher, QDBusConnection::SingleNode))
        return fail("cannot register the catcher");
    Listener listener;
    if (!client.connect(service.baseService(), QString(MediaPlayer2::kPath), kProperties,
                        QStringLiteral("PropertiesChanged"), &listener, SLOT(onChanged(QDBusMessage))))
        return fail("cannot listen");
    QDBusMessage get = QDBusMessage::createMethodCall(service.baseService(), kCatchPath, kProperties, QStringLiteral("Get"));
    get << kPlayer << QStringLiteral("Metadata");
    QDBusPendingCall reply = client.asyncCall(get, 60000);
    if (!waitUntil([&] { return catcher.message().has_value(); }))
        return fail("the Get never arrived");

    // The two messages as the service's object makes them: the answer to a
    // Get of Metadata, and the announcement of a new Metadata. The
    // dictionaries are written into them as they are sent.
    const QDBusMessage answer =
        catcher.message()->createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(stored))));
    QDBusMessage announcement =
        QDBusMessage::createSignal(QString(MediaPlayer2::kPath), kProperties, QStringLiteral("PropertiesChanged"));
    mpris::Dictionary changes;
    changes.insert(QStringLiteral("Metadata"), QVariant::fromValue(announced));
    announcement << kPlayer << QVariant::fromValue(changes) << QStringList();

    // Both threads send at the same moment.
    std::atomic<int> ready{0};
    auto together = [&ready] {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
    };
    std::thread answering([&] {
        together();
        service.send(answer);
    });
    std::thread announcing([&] {
        together();
        service.send(announcement);
    });
    answering.join();
    announcing.join();

    if (!waitUntil([&] { return reply.isFinished() && listener.received.has_value(); }))
        return fail("a message never arrived");
    const QDBusMessage answered = reply.reply();
    if (answered.type() != QDBusMessage::ReplyMessage || answered.signature() != QLatin1StringView("v"))
        return fail("the reply is not a variant");
    const std::optional<mpris::Dictionary> got = dictionaryIn(answered.arguments().at(0).value<QDBusVariant>().variant());
    if (!got || *got != stored)
        return fail("the reply does not carry the stored metadata");
    const QDBusMessage signal = *listener.received;
    if (signal.signature() != QLatin1StringView("sa{sv}as"))
        return fail("the announcement has another signature");
    const std::optional<mpris::Dictionary> changed = dictionaryIn(signal.arguments().at(1));
    const std::optional<mpris::Dictionary> inner =
        changed ? dictionaryIn(changed->value(QStringLiteral("Metadata"))) : std::nullopt;
    if (!inner || *inner != announced)
        return fail("the announcement does not carry the new metadata");
    service.unregisterObject(kCatchPath);
    return 0;
}

} // namespace

class TestMprisFirstMessages : public QObject
{
    Q_OBJECT

private slots:
    void twoThreadsSendTheFirstDictionariesAtOnce()
    {
        constexpr int kTrials = 300;
        constexpr int kAtOnce = 4;
        int started = 0;
        int passed = 0;
        QStringList failures;
        std::vector<std::unique_ptr<QProcess>> running;
        auto finish = [&](QProcess &trial) {
            const bool ended = trial.waitForFinished(120000);
            const QString output = QString::fromLocal8Bit(trial.readAll()).trimmed();
            if (ended && trial.exitStatus() == QProcess::NormalExit && trial.exitCode() == 0) {
                ++passed;
                return;
            }
            if (!ended)
                trial.kill();
            trial.waitForFinished(10000);
            QString what = !ended ? QStringLiteral("no end")
                           : trial.exitStatus() == QProcess::CrashExit
                               ? QStringLiteral("crashed (signal)")
                               : QStringLiteral("exit %1").arg(trial.exitCode());
            failures << what + QStringLiteral(": ") + output.right(600);
        };
        while (started < kTrials || !running.empty()) {
            while (started < kTrials && int(running.size()) < kAtOnce) {
                auto trial = std::make_unique<QProcess>();
                trial->setProcessChannelMode(QProcess::MergedChannels);
                trial->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--trial")});
                QVERIFY(trial->waitForStarted(60000));
                running.push_back(std::move(trial));
                ++started;
            }
            finish(*running.front());
            running.erase(running.begin());
        }
        QVERIFY2(failures.isEmpty(),
                 qPrintable(QStringLiteral("%1 of %2 trials failed; the first: %3")
                                .arg(failures.size())
                                .arg(kTrials)
                                .arg(failures.value(0))));
        QCOMPARE(passed, kTrials);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--trial") == 0)
        return runTrial(argc, argv);
    QCoreApplication app(argc, argv);
    TestMprisFirstMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris_first_messages.moc"
