// One running instance per user: later launches hand their arguments over
// through a local socket in the runtime folder; the socket turns away peers
// that send garbage, too much or too slowly.

#include "platform/address.h"
#include "window/launch_arguments.h"
#include "window/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Takes the length apart from the payload, so a test can announce a size other than the real one.
// frame(2, "[]trailing") gives 14 bytes: 00 00 00 02 and then 10 bytes, 8 more than announced.
QByteArray frame(quint32 length, const QByteArray &payload)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian<quint32>(length, bytes.data());
    return bytes + payload;
}

QByteArray frame(const QByteArray &payload)
{
    return frame(quint32(payload.size()), payload);
}

QStringList parseList(const QByteArray &json)
{
    QStringList list;
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array())
        list.append(value.toString());
    return list;
}

// A launch of the probe program in its own runtime folder.
class Launch
{
public:
    // The runtime folder decides where the probe's claim() puts its socket, so launches given the
    // same folder meet and other tests stay apart. Warnings go to the test's own error output,
    // which leaves standard output to the printed lines.
    Launch(const QString &runtimeDirectory, const QStringList &arguments, const QString &workingDirectory = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!workingDirectory.isEmpty())
            m_process.setWorkingDirectory(workingDirectory);
        m_process.start(QStringLiteral(SINGLE_INSTANCE_PROBE), arguments);
    }

    // Asks first and kills after 5 s, as can happen to a probe still in its 7 s sleep. The last
    // wait lets a killed process end before the test removes its temporary folder.
    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }

    // The lines printed so far.
    QStringList lines()
    {
        // Reading takes the bytes out of the process's buffer, so they are kept in m_output and
        // each call returns the lines from the start.
        m_output += m_process.readAllStandardOutput();
        QStringList result;
        for (const QByteArray &line : m_output.split('\n')) {
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line));
        }
        return result;
    }

    // The arguments of the first line starting with prefix ("primary",
    // "received"); waits for it up to timeout.
    std::optional<QStringList> waitFor(const QString &prefix, int timeout = 10000)
    {
        QDeadlineTimer deadline(timeout);
        while (true) {
            // Lines are looked at before the state, so what a probe printed just before its end is
            // still found. For "received", the JSON starts at index 9, after the space. The first
            // match is returned each time, so later lists need received().
            for (const QString &line : lines()) {
                if (line.startsWith(prefix + u' '))
                    return parseList(line.mid(prefix.size() + 1).toUtf8());
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return std::nullopt;
            m_process.waitForReadyRead(50);
        }
    }

    QStringList received()
    {
        QStringList all;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("received ")))
                all.append(line);
        }
        return all;
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Leaves a socket file nobody listens on, as a crashed instance does.
bool makeStaleSocket(const QString &path)
{
    // Closing a bound Unix socket leaves its file in place. Connecting to it is refused, which
    // claimAt() takes for a leftover as long as it has not reached anyone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

// Covers the conversion of arguments, the claim between real processes and the limits of the
// socket. Tests with Launch go through claim() and the default path in a child process; those with
// listenIn() call claimAt() here, where options can be changed and signals spied on.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // Must use the same name as defaultSocketPath(), because the probes take that path under their
    // runtime folder.
    QString socketIn(const QTemporaryDir &dir) const
    {
        return dir.filePath(QStringLiteral("com.brackenfold.sonarell.socket"));
    }

    // A running instance in this process, at a fresh socket.
    std::unique_ptr<SingleInstance> listenIn(const QTemporaryDir &dir, const SingleInstance::Options &options)
    {
        SingleInstance::Claim claim = SingleInstance::claimAt(socketIn(dir), {}, options);
        if (claim.outcome != SingleInstance::Outcome::Primary || !claim.instance)
            return nullptr;
        return std::move(claim.instance);
    }

private slots:
    void absoluteArguments_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative file") << "music/a.mp3" << "/work/dir/music/a.mp3";
        QTest::newRow("dot segments") << "./x/../b.flac" << "/work/dir/b.flac";
        // Quotes and padding come off a relative name, while the quoted absolute path below is
        // expected back unchanged.
        QTest::newRow("quoted and padded") << " \"song.ogg\" " << "/work/dir/song.ogg";
        QTest::newRow("relative with a back-slash") << "AC\\DC.mp3" << "/work/dir/AC\\DC.mp3";
        QTest::newRow("absolute") << "/music/a.mp3" << "/music/a.mp3";
        QTest::newRow("quoted absolute") << "'/music/a b.mp3'" << "'/music/a b.mp3'";
        QTest::newRow("address") << "https://example.org/radio" << "https://example.org/radio";
        QTest::newRow("file address") << "file:///music/a.mp3" << "file:///music/a.mp3";
        QTest::newRow("other scheme") << "fd://0" << "fd://0";
        QTest::newRow("empty") << "" << "";
    }

    void absoluteArguments()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        QCOMPARE(absoluteLaunchArguments({argument}, QStringLiteral("/work/dir")), QStringList{expected});
    }

    void existingRelativePathWinsOverAScheme()
    {
        // Read as an address, a:b.mp3 would have the scheme "a". The file is created first because
        // only an existing one is expected to win over that reading.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a:b.mp3")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(absoluteLaunchArguments({QStringLiteral("a:b.mp3")}, dir.path()),
                 QStringList{dir.filePath(QStringLiteral("a:b.mp3"))});
    }

    // A file name that is not UTF-8 is kept by its bytes: as a "file:"
    // address whose escapes are those bytes.
    void argumentsThatAreNotUtf8()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray name = folder + "/caf\xe9 \xff.mp3"; // Latin-1, not UTF-8
        // Opened by system call with the raw bytes, since a name passed through QString could lose
        // those that are not UTF-8.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        // The slashes of the folder are left alone. In the name, byte e9 becomes %E9, the space
        // %20 and ff %FF, one escape per byte.
        const QString expected = QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(
                                     QString::fromLatin1(folder), "/")) + QStringLiteral("/caf%E9%20%FF.mp3");
        QCOMPARE(launchArgumentsFromBytes({name}, "/elsewhere"), QStringList{expected});
        QCOMPARE(launchArgumentsFromBytes({"caf\xe9 \xff.mp3"}, folder), QStringList{expected});
        QVERIFY(platform::isRawFileAddress(expected));
        QCOMPARE(platform::rawFileAddressPath(expected), name);
        // UTF-8 stays text; a name that is not there is decoded as it is.
        QCOMPARE(launchArgumentsFromBytes({"/m/\xc3\xa9.mp3"}, folder), QStringList{QStringLiteral("/m/\u00e9.mp3")});
        QCOMPARE(launchArgumentsFromBytes({"/no/such/\xff.mp3"}, folder), QStringList{QStringLiteral("/no/such/\ufffd.mp3")});
        // The escapes %C3%A9 form valid UTF-8, so this ordinary file address must not be taken for
        // a raw one; nor may the other scheme below, although %FF is not UTF-8.
        QVERIFY(!platform::isRawFileAddress(QStringLiteral("file:///m/caf%C3%A9.mp3")));
        QVERIFY(!platform::isRawFileAddress(QStringLiteral("https://example.org/%FF")));
        ::unlink(name.constData()); // the folder cannot list it
    }

    void laterLaunchHandsOverAndEnds()
    {
        QTemporaryDir runtime;
        QTemporaryDir work;
        Launch first(runtime.path(), {QStringLiteral("first.mp3")}, work.path());
        // The probe prints this line after its claim, so waiting for it also makes sure that the
        // first launch is already listening.
        QCOMPARE(first.waitFor(QStringLiteral("primary")), QStringList{work.filePath(QStringLiteral("first.mp3"))});

        // User-only access to the socket.
        const QFileInfo socket(socketIn(runtime));
        QVERIFY(socket.exists());
        QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());

        Launch second(runtime.path(), {QStringLiteral("music/relative.flac"), QStringLiteral("https://example.org/a")},
                      work.path());
        QVERIFY(second.process().waitForFinished(10000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QVERIFY(second.lines().isEmpty()); // it never became an instance of its own
        // The relative name is resolved by the later launch, against its own working directory,
        // before it is sent.
        QCOMPARE(first.waitFor(QStringLiteral("received")),
                 (QStringList{work.filePath(QStringLiteral("music/relative.flac")), "https://example.org/a"}));

        // A launch without arguments hands over an empty list.
        Launch third(runtime.path(), {});
        QVERIFY(third.process().waitForFinished(10000));
        QCOMPARE(third.process().exitCode(), 0);
        // waitFor() would find the earlier line again, so the number of received lines is awaited
        // instead.
        QTRY_COMPARE(first.received().size(), 2);
        QCOMPARE(first.received().last(), QStringLiteral("received []"));
    }

    void launchesAtTheSameInstantEndAsOne()
    {
        // Four processes compete for the lock. The first to get it listens; the others then find
        // it listening and hand over, so three end with status 0 and one goes on.
        QTemporaryDir runtime;
        std::vector<std::unique_ptr<Launch>> launches;
        for (int i = 0; i < 4; ++i)
            launches.push_back(std::make_unique<Launch>(runtime.path(), QStringList{QStringLiteral("/music/%1.mp3").arg(i)}));

        auto finished = [&launches] {
            return std::count_if(launches.begin(), launches.end(), [](const auto &launch) {
                return launch->process().state() == QProcess::NotRunning;
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(finished(), 3, 10000);
        // Gives the fourth time to end as well; without the pause the next check could pass too
        // early.
        QTest::qWait(100);
        QCOMPARE(finished(), 3);
        Launch *primary = nullptr;
        for (auto &launch : launches) {
            if (launch->process().state() == QProcess::NotRunning) {
                QCOMPARE(launch->process().exitStatus(), QProcess::NormalExit);
                QCOMPARE(launch->process().exitCode(), 0);
            } else {
                primary = launch.get();
            }
        }
        QVERIFY(primary);
        QVERIFY(primary->waitFor(QStringLiteral("primary")));
        QTRY_COMPARE(primary->received().size(), 3);
    }

    void staleSocketIsReplaced()
    {
        QTemporaryDir runtime;
        QVERIFY(makeStaleSocket(socketIn(runtime)));
        QVERIFY(QFileInfo::exists(socketIn(runtime)));
        // And the claim's lock file, naming a process that is gone.
        QFile lock(socketIn(runtime) + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // The first line is a process id above the highest that Linux gives out, so the holder
        // counts as dead and the lock is taken over, although the claim sets no age limit.
        lock.write("2147483646\nsingle_instance_probe\n\n");
        lock.close();

        Launch first(runtime.path(), {QStringLiteral("/music/a.mp3")});
        QCOMPARE(first.waitFor(QStringLiteral("primary")), QStringList{"/music/a.mp3"});
        Launch second(runtime.path(), {QStringLiteral("/music/b.mp3")});
        QVERIFY(second.process().waitForFinished(10000));
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(first.waitFor(QStringLiteral("received")), QStringList{"/music/b.mp3"});
    }

    // The socket is served on a thread of its own: even a claim from the
    // instance's own thread, which cannot return to its event loop while it
    // waits, is answered; the arguments arrive once the loop runs.
    void secondClaimInOneProcessFindsTheFirst()
    {
        QTemporaryDir runtime;
        auto instance = listenIn(runtime, SingleInstance::Options{});
        QVERIFY(instance);
        QCOMPARE(instance->socketPath(), socketIn(runtime));
        QSignalSpy received(instance.get(), &SingleInstance::argumentsReceived);
        // The first claim released its lock on return, so this one gets it at once. It then blocks
        // this thread until the server's thread has answered.
        const SingleInstance::Claim second = SingleInstance::claimAt(socketIn(runtime), {"/x.mp3"});
        QCOMPARE(second.outcome, SingleInstance::Outcome::HandedOver);
        QVERIFY(!second.instance);
        // The list is queued to this thread and arrives only when the retried comparison runs the
        // event loop.
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{"/x.mp3"});
    }

    // Peers that connect and say nothing, more of them than the instance
    // serves at once, do not keep a real launch from handing over.
    void silentPeersDoNotBlockALaunch()
    {
        QTemporaryDir runtime;
        Launch first(runtime.path(), {QStringLiteral("/music/first.mp3")});
        QVERIFY(first.waitFor(QStringLiteral("primary")));
        std::vector<std::unique_ptr<QLocalSocket>> peers;
        // The default limit is 64 connections, so further peers are refused while the places are
        // full. Connecting succeeds even for those, because the system completes it before the
        // instance decides.
        for (int i = 0; i < 100; ++i) {
            auto peer = std::make_unique<QLocalSocket>();
            peer->connectToServer(socketIn(runtime));
            QVERIFY(peer->waitForConnected(1000));
            peers.push_back(std::move(peer));
        }
        Launch second(runtime.path(), {QStringLiteral("/music/second.mp3")});
        // Until the silent peers are cut after 1 s, the launch may be turned away and try again.
        // The 20 s exceed the longest claim: 10 s for the lock and 8 s for the hand-over.
        QVERIFY(second.process().waitForFinished(20000));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        QCOMPARE(first.waitFor(QStringLiteral("received")), QStringList{"/music/second.mp3"});
    }

    // A running instance whose window is busy for longer than a launch
    // waits still takes the launch, and plays it once it is free.
    void busyInstanceTakesALaunch()
    {
        QTemporaryDir runtime;
        Launch first(runtime.path(), {});
        QVERIFY(first.waitFor(QStringLiteral("primary")));
        first.process().write("busy\n");
        // The probe prints this just before its 7 s sleep, so the second launch starts while the
        // event loop is blocked.
        QTRY_VERIFY(first.lines().contains(QStringLiteral("busy")));
        Launch second(runtime.path(), {QStringLiteral("/music/late.mp3")});
        QVERIFY(second.process().waitForFinished(20000));
        QCOMPARE(second.process().exitCode(), 0);
        // The list stays in the event queue until the sleep is over, hence the longer wait for its
        // line.
        QCOMPARE(first.waitFor(QStringLiteral("received"), 20000), QStringList{"/music/late.mp3"});
    }

    void badPeersAreCutOff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << frame("\xff\xfe garbage") << "not a JSON list of text";
        QTest::newRow("an object") << frame(R"({"a":1})") << "not a JSON list of text";
        QTest::newRow("a list of numbers") << frame("[1,2]") << "not a JSON list of text";
        // Turned down by its header alone: 1024 * 1024 = 1048576 is over 65536, whatever the
        // payload holds.
        QTest::newRow("1 MiB") << frame(QByteArray(1024 * 1024, '[')) << "1048576 bytes is over the limit of 65536";
        // Read as unsigned this is 4294967295; as a signed number it would be -1 and pass the
        // limit.
        QTest::newRow("a huge header") << QByteArray("\xff\xff\xff\xff", 4) << "over the limit";
        QTest::newRow("more than announced") << frame(2, "[]trailing") << "more bytes than the message holds";
        QTest::newRow("too slow") << frame(100, "[\"a") << "no complete message within 300 ms";
        // Two of the four header bytes, so the length is never known and only the timer ends the
        // connection. The explicit size keeps the zero bytes, at which a C string would stop.
        QTest::newRow("header only in part") << QByteArray("\x00\x00", 2) << "no complete message within 300 ms";
    }

    void badPeersAreCutOff()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir runtime;
        SingleInstance::Options options;
        // Short, so that the slow rows end soon; their expected reasons contain the same 300 ms.
        options.readTimeout = 300ms;
        auto instance = listenIn(runtime, options);
        QVERIFY(instance);
        QSignalSpy received(instance.get(), &SingleInstance::argumentsReceived);

        // The test fails if no matching warning comes, which makes this the check of the reason.
        // Escaping makes the reason match as plain text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SingleInstance: cut off a peer: .*" + QRegularExpression::escape(reason)));
        QLocalSocket peer;
        peer.connectToServer(socketIn(runtime));
        QVERIFY(peer.waitForConnected(1000));
        peer.write(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 5000);
        QVERIFY(!peer.readAll().contains('\x01'));
        QCOMPARE(received.count(), 0);

        // The instance still takes a sound request afterwards.
        QLocalSocket good;
        good.connectToServer(socketIn(runtime));
        QVERIFY(good.waitForConnected(1000));
        good.write(frame(R"(["/music/a.mp3"])"));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.first().first().toStringList(), QStringList{"/music/a.mp3"});
        QTRY_COMPARE(good.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(good.readAll(), QByteArray("\x01"));
    }

    void tooManyConnectionsAreTurnedAway()
    {
        QTemporaryDir runtime;
        SingleInstance::Options options;
        options.maximumConnections = 2;
        // Long enough that the timer does not cut the two silent peers while the third is checked.
        options.readTimeout = 10s;
        auto instance = listenIn(runtime, options);
        QVERIFY(instance);
        QTest::ignoreMessage(QtWarningMsg, "SingleInstance: too many connections; refusing one");
        QLocalSocket peers[3];
        for (QLocalSocket &peer : peers) {
            peer.connectToServer(socketIn(runtime));
            QVERIFY(peer.waitForConnected(1000));
        }
        // The first two peers fill both places in order of arrival, so the third is closed,
        // although its connection succeeded at first.
        QTRY_COMPARE(peers[2].state(), QLocalSocket::UnconnectedState);
        QCOMPARE(peers[0].state(), QLocalSocket::ConnectedState);
        QCOMPARE(peers[1].state(), QLocalSocket::ConnectedState);
        // The sockets still open go when the instance ends.
        for (QLocalSocket &peer : peers)
            peer.abort();
    }

    void socketIsRemovedWhenTheInstanceEnds()
    {
        QTemporaryDir runtime;
        auto instance = listenIn(runtime, SingleInstance::Options{});
        QVERIFY(instance);
        QVERIFY(QFileInfo::exists(socketIn(runtime)));
        // The destructor blocks until the server's thread has closed the socket, so the file is
        // gone when reset() returns and the check needs no retry.
        instance.reset();
        QVERIFY(!QFileInfo::exists(socketIn(runtime)));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
