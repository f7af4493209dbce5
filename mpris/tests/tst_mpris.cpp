/*
 * Tests the media-player service from the outside, over a real session bus, and its metadata
 * conversions directly. A fresh service is made before each test function or data row and disposed
 * of afterwards; requests come from gdbus, from this process's own bus connection or from a client
 * thread. A Recorder supplies the callbacks and notes what reached them, so a test can compare the
 * reply a client got with the calls the application would have seen. The tests need a running
 * session bus and the gdbus program.
 */
#include "mpris/media_player2.h"
#include "mpris/mpris.h"
#include "mpris/tests/bus_client.h"
#include "platform/memory_release.h"
#include "player/event_loop.h"
#include "testing/wait_for.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace std::chrono;
using namespace bustest;

namespace {

const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Written out here instead of taken from MPRISMetadata, so that a change of the published prefix
// shows up as a failing test.
const QString kPrefix = QStringLiteral("/com/brackenfold/busbeacon/MPRISMetadata/");

// Records every callback as a line of text.
struct Recorder
{
    // The lines in the order the callbacks started, not the order they finished.
    QStringList calls;
    // When set, the callbacks wait for it to complete.
    std::optional<player::Completer<bool>> gate;
    // Looked at after the gate, so a request that is going to fail is still recorded first.
    bool fail = false;

    // The line is taken by value because a coroutine keeps its parameters in its own frame; a
    // reference could dangle once the callback is suspended at the gate.
    QCoro::Task<> record(QString line)
    {
        // Noted before any waiting, which lets a test see that a request has arrived while its
        // reply is still outstanding.
        calls << line;
        if (gate) {
            // The copy lives in the coroutine's frame, so resetting the optional while a callback
            // is suspended does not destroy the object it waits on.
            player::Completer<bool> waiting = *gate;
            co_await waiting;
        }
        if (fail)
            throw std::runtime_error("the player is gone");
    }

    // The callbacks keep the address of this recorder, which therefore has to outlive their use.
    // They read gate and fail at the time of the call, so a test may change both after the handler
    // has been installed.
    MPRISEventHandler handler()
    {
        MPRISEventHandler h;
        // Makes a callback without arguments that records a fixed name. Only the pointer is
        // captured, which is enough because the names passed below are string literals and live as
        // long as the program.
        auto plain = [this](const char *name) { return [this, name] { return record(QString::fromLatin1(name)); }; };
        h.next = plain("next");
        h.previous = plain("previous");
        h.pause = plain("pause");
        h.playPause = plain("playPause");
        h.play = plain("play");
        h.raise = plain("raise");
        h.quit = plain("quit");
        // Offsets and positions are recorded as plain microsecond counts: five seconds back reads
        // "seek -5000000".
        h.seek = [this](microseconds offset) { return record(QStringLiteral("seek %1").arg(offset.count())); };
        h.setPosition = [this](QUrl uri, microseconds position) {
            return record(QStringLiteral("setPosition %1 %2").arg(uri.toString(QUrl::FullyEncoded)).arg(position.count()));
        };
        h.openUri = [this](QUrl uri) { return record(QStringLiteral("openUri %1").arg(uri.toString(QUrl::FullyEncoded))); };
        h.loopStatus = [this](MPRISLoopStatus status) { return record(QStringLiteral("loopStatus %1").arg(toString(status))); };
        h.rate = [this](double value) { return record(QStringLiteral("rate %1").arg(value)); };
        h.volume = [this](double value) { return record(QStringLiteral("volume %1").arg(value)); };
        h.shuffle = [this](bool value) { return record(QStringLiteral("shuffle %1").arg(value ? "true" : "false")); };
        h.fullscreen = [this](bool value) { return record(QStringLiteral("fullscreen %1").arg(value ? "true" : "false")); };
        return h;
    }
};

// The keys of the outermost dictionary of a gdbus reply, in order.
QStringList topLevelKeys(const QString &text)
{
    // Walks the text once, counting open brackets. In "({'Rate': <1.0>, 'Metadata':
    // <{'mpris:trackid': ..." the "(" and "{" bring the depth to 2, where Rate and Metadata are
    // found; the inner dictionary opens at depth 4, so mpris:trackid is passed over.
    QStringList keys;
    int depth = 0;
    bool inString = false;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes brackets are ordinary characters and must not change the depth.
        if (inString) {
            if (c == u'\\') {
                // The character after a backslash is taken as it is, so an escaped quote does not
                // end the string.
                current += text.at(++i);
            } else if (c == u'\'') {
                inString = false;
                // A colon right after the closing quote tells a key from a string value.
                if (depth == 2 && i + 1 < text.size() && text.at(i + 1) == u':')
                    keys << current;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'\'') {
            inString = true;
            current.clear();
        } else if (c == u'{' || c == u'(' || c == u'[' || c == u'<') {
            ++depth;
        } else if (c == u'}' || c == u')' || c == u']' || c == u'>') {
            --depth;
        }
    }
    return keys;
}

QDBusMessage setBusProperty(const QString &interface, const QString &name, const QVariant &value)
{
    // Set has the signature ssv. The QDBusVariant wrapper makes the value travel as a variant;
    // without it the message would carry the bare type, a plain d for a double.
    return call(method(kProperties, QStringLiteral("Set"),
                       {interface, name, QVariant::fromValue(QDBusVariant(value))}));
}

QVariant getProperty(const QString &interface, const QString &name)
{
    // An error reply gives an invalid variant here, which converts to 0, false or an empty text.
    // Tests that need the error itself look at the reply message instead.
    const QDBusMessage reply = call(method(kProperties, QStringLiteral("Get"), {interface, name}));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get answers with a variant, which is unwrapped here. A dictionary inside it arrives as a
    // QDBusArgument that the caller still has to stream into an mpris::Dictionary.
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

} // namespace

// Qt Test runs each private slot as a test, apart from init() and cleanup(), which surround it,
// and the slots ending in _data, which supply its rows. With rows, init() and cleanup() run once
// per row, so no state of the service or the recorder passes from one row to the next.
class TestMpris : public QObject
{
    Q_OBJECT

    std::unique_ptr<MPRIS> m_service;
    // Handlers made from it point back at this member. cleanup() disposes of the service before
    // the next init() overwrites the recorded state.
    Recorder m_recorder;

private slots:
    void init()
    {
        // Clears the calls, the gate and the failure flag left by the previous test. The handler
        // is not installed here; a test that wants its requests recorded does that itself.
        m_recorder = Recorder{};
        m_service = testsupport::waitFor(MPRIS::create());
        QVERIFY(m_service);
        // The tests address the service by name, so there is no point in going on when nobody owns
        // it.
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
    }

    void cleanup()
    {
        // The pointer is null when creation failed or when a test stopped between giving up its
        // service and making a new one. Disposal is waited for, so that the next init() does not
        // meet a name or an object still in use.
        if (m_service)
            testsupport::waitFor(m_service->dispose());
        m_service.reset();
    }

    // The track id is the prefix and the base-62 text of the address's
    // encoded UTF-8 bytes; it comes back as the same address. No address
    // gives the NoTrack path; ids that are not ours give no address.
    void trackIdRoundTrip_data()
    {
        // A row gives the address, the id expected for it and the address expected back. The last
        // differs from the first where no track is named: the invalid address comes back as an
        // empty one.
        QTest::addColumn<QUrl>("uri");
        QTest::addColumn<QString>("trackId");
        QTest::addColumn<QUrl>("decoded");
        const QUrl plain(QStringLiteral("file:///m/a.mp3"));
        // The ids are spelled out so that the encoding itself is pinned. Other programs see these
        // ids, and a change that still decoded its own output would otherwise go unnoticed.
        QTest::newRow("file") << plain << kPrefix + QStringLiteral("KNK9fnLtL2evHzfAQe43") << plain;
        const QUrl umlaut = QUrl::fromLocalFile(QStringLiteral("/m/über.mp3"));
        // The encoded text of the address holds ü as "%C3%BC", so the base-62 input is ASCII even
        // here.
        QTest::newRow("non-ASCII") << umlaut << kPrefix + QStringLiteral("gAEGLfzi2el2HgSR9BCsmMd4vv7jyVB") << umlaut;
        const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
        QTest::newRow("empty") << QUrl() << noTrack << QUrl();
        // The bracket of the IPv6 host is not closed, which makes the URL invalid.
        QTest::newRow("invalid") << QUrl(QStringLiteral("http://[::1")) << noTrack << QUrl();
        const QUrl stream(QStringLiteral("https://radio.example.org/live?x=1&y=2"));
        // The expected id comes from trackId() itself, so this row tests the way back: the query
        // with its "?" and "&" has to survive.
        QTest::newRow("network") << stream << MPRISMetadata::trackId(stream).path() << stream;
    }

    void trackIdRoundTrip()
    {
        QFETCH(QUrl, uri);
        QFETCH(QString, trackId);
        QFETCH(QUrl, decoded);
        // Both directions are tested separately against the row, so two errors that cancel each
        // other out cannot pass where the id is spelled out.
        QCOMPARE(MPRISMetadata::trackId(uri).path(), trackId);
        QCOMPARE(MPRISMetadata::uriFromTrackId(trackId), decoded);
    }

    // Addresses up to the byte cap are written out in their ids and come
    // back; longer ones get a short digest id of their own, which names no
    // address by itself.
    void longAddressTrackIds()
    {
        const QString head = QStringLiteral("https://radio.example.org/");
        // The head has 26 characters and everything is ASCII, so 6070 times "a" brings the text to
        // exactly 6096 bytes, the longest that is still written out.
        const QUrl atCap(head + QString(MPRISMetadata::kMaximumEncodedBytes - head.size(), u'a'));
        const QString encoded = MPRISMetadata::trackId(atCap).path();
        QVERIFY(encoded.startsWith(kPrefix));
        // 6096 bytes are 48768 bits and a base-62 digit holds about 5.954 of them, which makes at
        // most 8191 digits, just under the limit of 8192 that the decoder accepts.
        QVERIFY(encoded.size() - kPrefix.size() <= MPRISMetadata::kMaximumEncodedLength);
        QCOMPARE(MPRISMetadata::uriFromTrackId(encoded), atCap);

        // The first length is one byte over the cap and tests the boundary; the second, a
        // mebibyte, shows that the id stays short however long the address is.
        for (qsizetype length : {MPRISMetadata::kMaximumEncodedBytes + 1, qsizetype(1024 * 1024)}) {
            const QUrl longUrl(head + QString(length - head.size(), u'b'));
            const QString id = MPRISMetadata::trackId(longUrl).path();
            QVERIFY2(id.startsWith(QStringLiteral("/com/brackenfold/busbeacon/MPRISMetadata/sha256/")), qPrintable(id.left(100)));
            // 7 is the length of "sha256/", and 64 the number of hexadecimal digits of a 32-byte
            // digest.
            QCOMPARE(id.size(), kPrefix.size() + 7 + 64);
            QCOMPARE(MPRISMetadata::trackId(longUrl).path(), id); // stable
            // One more character has to give another id, or two items with long addresses could
            // not be told apart.
            QVERIFY(MPRISMetadata::trackId(QUrl(longUrl.toString() + u'c')).path() != id);
            // The digest form begins with the ordinary prefix, so it gets past the prefix test;
            // the "/" after sha256 is what the decoder refuses.
            QVERIFY(MPRISMetadata::uriFromTrackId(id).isEmpty());
        }
    }

    // Property reads are answered while the thread that made the service is
    // busy (building a view, say): another program reads the state at once,
    // and requests still run on the service's own thread.
    void propertiesAnswerWhileTheOwnerIsBusy()
    {
        // Any value but the initial 1.0 will do: the answer then proves that the client read the
        // current state and not a default.
        m_service->volume(0.25);
        std::atomic<bool> answered{false};
        QVariant volume;
        std::thread client([&] {
            // The client has a connection of its own and blocks on it in its own thread, so the
            // call does not depend on this thread's event loop.
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("busy-client"));
            QDBusMessage call = QDBusMessage::createMethodCall(kName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                                               QStringLiteral("Get"));
            call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Volume");
            // The client gives up after 30 seconds, before the 40 seconds of the busy loop, so a
            // missing answer ends as a failed comparison.
            const QDBusMessage reply = bus.call(call, QDBus::Block, 30000);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                volume = reply.arguments().first().value<QDBusVariant>().variant();
            // Set last, also when the call failed, since the loop below waits for the end of the
            // call and not for its success.
            answered = true;
        });
        // Busy: no event of this thread runs until the answer came (or the
        // client gave up).
        QElapsedTimer busy;
        busy.start();
        // Sleeping does not process events. Calling anything here that runs the event loop would
        // defeat the test, because this thread could then answer the read itself.
        while (!answered && busy.elapsed() < 40000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // After the join the client's write to volume is complete and visible, so reading it below
        // is no data race.
        client.join();
        // The client's connection object went out of scope with its thread, so dropping the name
        // closes the connection.
        QDBusConnection::disconnectFromBus(QStringLiteral("busy-client"));
        QCOMPARE(volume, QVariant(0.25));

        // A request runs on this thread, as before.
        QThread *ranOn = nullptr;
        MPRISEventHandler handler = m_recorder.handler();
        // The lambda refers to a local variable of this test, which is fine as long as the request
        // is finished before the test returns; the call below waits for the reply. The co_return
        // makes it a coroutine, as the callback type demands a task.
        handler.play = [&ranOn]() -> QCoro::Task<> {
            ranOn = QThread::currentThread();
            co_return;
        };
        m_service->setEventHandler(handler);
        const QDBusMessage played = bustest::call(bustest::method(QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                                  QStringLiteral("Play")));
        // The reply follows the callback, so ranOn has been set by the time it is compared.
        QCOMPARE(played.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(ranOn, QThread::currentThread());
    }

    // SetPosition with the digest id of the current item seeks that item.
    void setPositionWithDigestId()
    {
        m_service->setEventHandler(m_recorder.handler());
        // 26 characters and 20000 more are well above the 6096-byte cap, so this address gets the
        // digest id.
        const QUrl longUrl(QStringLiteral("https://radio.example.org/") + QString(20000, u'x'));
        m_service->metadata(MPRISMetadata{longUrl});
        const QString id = MPRISMetadata::trackId(longUrl).path();
        // Reads may be answered on another thread than the one that sets the metadata, so the test
        // polls until the new track id can be read before it sends that id back.
        QTRY_VERIFY([&] {
            mpris::Dictionary dictionary;
            getProperty(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>() >> dictionary;
            return dictionary.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path() == id;
        }());
        // The address cannot be recovered from the digest. The recorded line can hold it only if
        // the service recognises the id as that of its current item.
        const Output output = gdbusCall(kPlayer + QStringLiteral(".SetPosition"), {id, QStringLiteral("7000000")});
        QVERIFY2(output.exitCode == 0, qPrintable(output.err));
        QCOMPARE(m_recorder.calls, QStringList{QStringLiteral("setPosition %1 7000000").arg(longUrl.toString())});
    }

    void foreignTrackIds_data()
    {
        // Each row spoils one thing, so that a failure points at the check concerned.
        QTest::addColumn<QString>("trackId");
        // The last part is a good one, taken from the round-trip test; only the prefix is wrong.
        QTest::newRow("other prefix") << QStringLiteral("/org/example/KNK9fnLtL2evHzfAQe43");
        QTest::newRow("prefix only") << kPrefix;
        // uriFromTrackId() turns "_" into "=" before decoding, and a "=" in the middle of the text
        // must be refused.
        QTest::newRow("underscore") << kPrefix + QStringLiteral("KNK_9");
        // Decoding base 62 succeeds here and yields two bytes; it is the UTF-8 check after it that
        // has to refuse them.
        QTest::newRow("not UTF-8") << kPrefix + QStringLiteral("4Jz"); // 0xff 0xfe
        // One character over the limit of 8192, which is refused before any decoding.
        QTest::newRow("too long") << kPrefix + QString(MPRISMetadata::kMaximumEncodedLength + 1, u'z');
    }

    void foreignTrackIds()
    {
        QFETCH(QString, trackId);
        QVERIFY(MPRISMetadata::uriFromTrackId(trackId).isEmpty());
    }

    // Entries in their fixed order, absent fields left out; equality covers
    // every field.
    void metadataDictionary()
    {
        MPRISMetadata metadata{QUrl::fromLocalFile(QStringLiteral("/m/a.mp3"))};
        // With nothing but an address set, just the two entries derived from it remain.
        QCOMPARE(metadata.toDictionary().keys(), (QStringList{QStringLiteral("mpris:trackid"), QStringLiteral("xesam:url")}));
        metadata.length = seconds(3);
        metadata.artUrl = QUrl::fromLocalFile(QStringLiteral("/c/a b.jpg"));
        metadata.album = QStringLiteral("Album");
        // Deliberately not in alphabetical order: the artists are a list whose order counts, as
        // the swap further down shows.
        metadata.artists = QStringList{QStringLiteral("B"), QStringLiteral("A")};
        metadata.title = QStringLiteral("Title");
        const mpris::Dictionary dictionary = metadata.toDictionary();
        QCOMPARE(dictionary.keys(),
                 (QStringList{QStringLiteral("mpris:trackid"), QStringLiteral("mpris:length"), QStringLiteral("mpris:artUrl"),
                              QStringLiteral("xesam:album"), QStringLiteral("xesam:artist"), QStringLiteral("xesam:title"),
                              QStringLiteral("xesam:url")}));
        QCOMPARE(dictionary.value(QStringLiteral("mpris:length")).toLongLong(), 3000000);
        // Addresses appear in their encoded form, so the blank in the file name becomes "%20".
        QCOMPARE(dictionary.value(QStringLiteral("mpris:artUrl")).toString(), QStringLiteral("file:///c/a%20b.jpg"));
        QCOMPARE(dictionary.value(QStringLiteral("xesam:url")).toString(), QStringLiteral("file:///m/a.mp3"));
        MPRISMetadata other = metadata;
        QCOMPARE(other, metadata);
        // Equal values must have equal hashes. The reverse is not asserted for the changed copy
        // below, because different values may share a hash.
        QCOMPARE(qHash(other), qHash(metadata));
        other.artists = QStringList{QStringLiteral("A"), QStringLiteral("B")};
        // The same two names in another order are a different value, which the service would
        // therefore announce as a change.
        QVERIFY(!(other == metadata));
        // The two text forms differ on purpose: the bus gets a capitalised word, the other form
        // the type name and the enumerator as written.
        QCOMPARE(toString(MPRISLoopStatus::playlist), QStringLiteral("MPRISLoopStatus.playlist"));
        QCOMPARE(toBusText(MPRISPlaybackStatus::stopped), QStringLiteral("Stopped"));
    }

    // GetAll lists the properties in their fixed order with the initial
    // values; another interface gives an empty dictionary.
    void getAllOrderAndInitialValues()
    {
        // Read through gdbus because its text keeps the order in which the entries came in the
        // message; a QVariantMap would sort them by key.
        const Output player = gdbusCall(kProperties + QStringLiteral(".GetAll"), {kPlayer});
        QCOMPARE(player.exitCode, 0);
        QCOMPARE(topLevelKeys(player.out),
                 (QStringList{QStringLiteral("PlaybackStatus"), QStringLiteral("LoopStatus"), QStringLiteral("Rate"),
                              QStringLiteral("Shuffle"), QStringLiteral("Metadata"), QStringLiteral("Volume"),
                              QStringLiteral("Position"), QStringLiteral("MinimumRate"), QStringLiteral("MaximumRate"),
                              QStringLiteral("CanGoNext"), QStringLiteral("CanGoPrevious"), QStringLiteral("CanPlay"),
                              QStringLiteral("CanPause"), QStringLiteral("CanSeek"), QStringLiteral("CanControl")}));
        QVERIFY2(player.out.startsWith(QStringLiteral(
                     "({'PlaybackStatus': <'Paused'>, 'LoopStatus': <'None'>, 'Rate': <1.0>, 'Shuffle': <false>, ")),
                 qPrintable(player.out));
        // Before the first metadata() call there is already an entry with an ordinary track id,
        // not the NoTrack path, made from the address "default" that is checked next.
        QVERIFY2(player.out.contains(QStringLiteral("'Metadata': <{'mpris:trackid': <objectpath '%1")
                                         .arg(kPrefix)),
                 qPrintable(player.out));
        // The "int64" printed before the position shows that it is sent as type x. Without it a
        // client could not tell the width from the number alone.
        QVERIFY2(player.out.contains(QStringLiteral("'xesam:url': <'default'>}>, 'Volume': <1.0>, 'Position': <int64 0>, "
                                                    "'MinimumRate': <1.0>, 'MaximumRate': <1.0>, 'CanGoNext': <true>, "
                                                    "'CanGoPrevious': <true>, 'CanPlay': <true>, 'CanPause': <true>, "
                                                    "'CanSeek': <true>, 'CanControl': <true>}")),
                 qPrintable(player.out));

        const Output root = gdbusCall(kProperties + QStringLiteral(".GetAll"), {kRoot});
        QCOMPARE(root.exitCode, 0);
        QCOMPARE(topLevelKeys(root.out),
                 (QStringList{QStringLiteral("CanQuit"), QStringLiteral("Fullscreen"), QStringLiteral("CanSetFullscreen"),
                              QStringLiteral("CanRaise"), QStringLiteral("HasTrackList"), QStringLiteral("Identity"),
                              QStringLiteral("DesktopEntry"), QStringLiteral("SupportedUriSchemes"),
                              QStringLiteral("SupportedMimeTypes")}));
        QVERIFY2(root.out.contains(QStringLiteral("'SupportedUriSchemes': <['ftp', 'file', 'rtmp', 'rtsp', 'http', 'https']>")),
                 qPrintable(root.out));
        // The list is too long to repeat here, so its first entries, its last ones and its length
        // stand for it. A change to the advertised types has to be followed by the number below.
        QVERIFY(root.out.contains(QStringLiteral("'SupportedMimeTypes': <['application/ogg', 'application/x-ogg', ")));
        QVERIFY(root.out.endsWith(QStringLiteral("'audio/x-xm', 'application/mxf']>},)")));
        const QVariant types = getProperty(kRoot, QStringLiteral("SupportedMimeTypes"));
        QCOMPARE(types.toStringList().size(), 151);

        const Output other = gdbusCall(kProperties + QStringLiteral(".GetAll"), {QStringLiteral("org.example.Other")});
        QCOMPARE(other.exitCode, 0);
        // For an empty dictionary gdbus writes the type in front, since there is no entry to infer
        // it from. The unknown interface is no error for GetAll, whereas Get refuses it.
        QCOMPARE(other.out, QStringLiteral("(@a{sv} {},)"));
    }

    void getIdentityAndErrors_data()
    {
        // An expected text that starts with "(" is the reply of a successful call; any other is
        // looked for in gdbus's error output.
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        const QString get = kProperties + QStringLiteral(".Get");
        const QString set = kProperties + QStringLiteral(".Set");
        QTest::newRow("Identity") << get << QStringList{kRoot, QStringLiteral("Identity")} << QStringLiteral("(<'Sonarell'>,)");
        QTest::newRow("DesktopEntry") << get << QStringList{kRoot, QStringLiteral("DesktopEntry")}
                                      << QStringLiteral("(<'sonarell'>,)");
        QTest::newRow("unknown property") << get << QStringList{kPlayer, QStringLiteral("Colour")}
                                          << QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
        // Volume exists, but on the Player interface. The lookup has to respect the interface and
        // must not find the property by its name alone.
        QTest::newRow("property of the other interface")
            << get << QStringList{kRoot, QStringLiteral("Volume")} << QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
        QTest::newRow("unknown interface") << get << QStringList{QStringLiteral("org.example"), QStringLiteral("Volume")}
                                           << QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
        // The variant holds a boolean where a double is wanted; it must not be converted to 1.0.
        QTest::newRow("Volume as boolean") << set << QStringList{kPlayer, QStringLiteral("Volume"), QStringLiteral("<true>")}
                                           << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        // A property that exists but cannot be written gets another error than one that does not
        // exist, as the next row shows.
        QTest::newRow("CanPlay") << set << QStringList{kPlayer, QStringLiteral("CanPlay"), QStringLiteral("<false>")}
                                 << QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
        QTest::newRow("set unknown") << set << QStringList{kPlayer, QStringLiteral("Colour"), QStringLiteral("<1.0>")}
                                     << QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty");
        // The type is right and the text is not one of the three that loopStatusFromBusText()
        // knows.
        QTest::newRow("unknown loop status") << set
                                             << QStringList{kPlayer, QStringLiteral("LoopStatus"), QStringLiteral("<'Forever'>")}
                                             << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        QTest::newRow("Seek without argument") << kPlayer + QStringLiteral(".Seek") << QStringList{}
                                               << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        // Surplus arguments are refused just like missing ones.
        QTest::newRow("Next with an argument") << kPlayer + QStringLiteral(".Next") << QStringList{QStringLiteral("1")}
                                               << QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
        QTest::newRow("unknown method") << kPlayer + QStringLiteral(".Rewind") << QStringList{}
                                        << QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        QTest::newRow("unknown interface method") << QStringLiteral("org.example.Other.Next") << QStringList{}
                                                  << QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface");
        // What OpenUri cannot take is refused with a text that says why.
        const QString notAnAddress =
            QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs: Not an address this player opens: \"%1\"");
        // The following four rows fail for different reasons: a scheme the player does not
        // advertise, a file address without an absolute path, a bare path without a scheme, and a
        // network address without a host.
        QTest::newRow("OpenUri mailto") << kPlayer + QStringLiteral(".OpenUri") << QStringList{QStringLiteral("mailto:a@b.c")}
                                        << notAnAddress.arg(QStringLiteral("mailto:a@b.c"));
        QTest::newRow("OpenUri relative file") << kPlayer + QStringLiteral(".OpenUri")
                                               << QStringList{QStringLiteral("file:no/such/file.mp3")}
                                               << notAnAddress.arg(QStringLiteral("file:no/such/file.mp3"));
        QTest::newRow("OpenUri plain path") << kPlayer + QStringLiteral(".OpenUri") << QStringList{QStringLiteral("/tmp")}
                                            << notAnAddress.arg(QStringLiteral("/tmp"));
        QTest::newRow("OpenUri no host") << kPlayer + QStringLiteral(".OpenUri") << QStringList{QStringLiteral("http:a.mp3")}
                                         << notAnAddress.arg(QStringLiteral("http:a.mp3"));
        // 26 characters and 9000 more make 9026, above the limit of 8192. The message gives the
        // limit instead of quoting the address.
        QTest::newRow("OpenUri too long")
            << kPlayer + QStringLiteral(".OpenUri")
            << QStringList{QStringLiteral("https://radio.example.org/") + QString(9000, u'a')}
            << QStringLiteral("The address is longer than 8192 characters.");
    }

    // Bad requests get the standard errors (gdbus prints the error name) and
    // call nothing.
    void getIdentityAndErrors()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        // The handler is installed although no call is expected: without it, a bad request that
        // slipped through would leave no trace.
        m_service->setEventHandler(m_recorder.handler());
        const Output output = gdbusCall(method, arguments);
        if (expected.startsWith(u'(')) {
            QCOMPARE(output.exitCode, 0);
            QCOMPARE(output.out, expected);
        } else {
            // gdbus ends with a nonzero code on an error reply and prints the error to its error
            // output, with more text around it, hence contains() below.
            QVERIFY(output.exitCode != 0);
            QVERIFY2(output.err.contains(expected), qPrintable(output.err));
        }
        // Holds for the successful rows too, since reading a property involves no callback.
        QCOMPARE(m_recorder.calls, QStringList());
    }

    // Non-finite Rate and Volume are refused; stored values never change by
    // a Set alone.
    void nonFiniteSets_data()
    {
        // Infinity is tried in both signs, since a check against an upper limit alone would let
        // the negative one through.
        QTest::addColumn<QString>("property");
        QTest::addColumn<double>("value");
        QTest::newRow("Rate NaN") << QStringLiteral("Rate") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("Rate infinite") << QStringLiteral("Rate") << std::numeric_limits<double>::infinity();
        QTest::newRow("Volume NaN") << QStringLiteral("Volume") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("Volume -infinite") << QStringLiteral("Volume") << -std::numeric_limits<double>::infinity();
    }

    void nonFiniteSets()
    {
        QFETCH(QString, property);
        QFETCH(double, value);
        m_service->setEventHandler(m_recorder.handler());
        // Sent from this process, which passes the double as it is, without a detour through text.
        const QDBusMessage reply = setBusProperty(kPlayer, property, value);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(m_recorder.calls, QStringList());
        // Rate and Volume both start at 1.0, so one expected value serves all the rows.
        QCOMPARE(getProperty(kPlayer, property).toDouble(), 1.0);
    }

    // Each request reaches its callback; the reply follows the callback.
    void requestsReachCallbacks_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Next") << kPlayer + QStringLiteral(".Next") << QStringList{} << QStringLiteral("next");
        QTest::newRow("Previous") << kPlayer + QStringLiteral(".Previous") << QStringList{} << QStringLiteral("previous");
        QTest::newRow("Pause") << kPlayer + QStringLiteral(".Pause") << QStringList{} << QStringLiteral("pause");
        QTest::newRow("PlayPause") << kPlayer + QStringLiteral(".PlayPause") << QStringList{} << QStringLiteral("playPause");
        QTest::newRow("Play") << kPlayer + QStringLiteral(".Play") << QStringList{} << QStringLiteral("play");
        // Stop has no callback in MPRISEventHandler. The null text marks this row: the request has
        // to succeed and record nothing.
        QTest::newRow("Stop") << kPlayer + QStringLiteral(".Stop") << QStringList{} << QString();
        // The "--" ends gdbus's options; without it, the minus sign would make the offset look
        // like one.
        QTest::newRow("Seek") << kPlayer + QStringLiteral(".Seek") << QStringList{QStringLiteral("--"), QStringLiteral("-5000000")}
                              << QStringLiteral("seek -5000000");
        QTest::newRow("SetPosition")
            << kPlayer + QStringLiteral(".SetPosition")
            << QStringList{kPrefix + QStringLiteral("KNK9fnLtL2evHzfAQe43"), QStringLiteral("7000000")}
            << QStringLiteral("setPosition file:///m/a.mp3 7000000");
        // NoTrack decodes to an empty address, which leaves two blanks in a row in the recorded
        // line. The request is passed on all the same; what to do with it is up to the callback.
        QTest::newRow("SetPosition NoTrack")
            << kPlayer + QStringLiteral(".SetPosition")
            << QStringList{QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"), QStringLiteral("7000000")}
            << QStringLiteral("setPosition  7000000");
        QTest::newRow("OpenUri folder") << kPlayer + QStringLiteral(".OpenUri") << QStringList{QStringLiteral("file:///tmp")}
                                        << QStringLiteral("openUri file:///tmp");
        // Whether the path names anything is the handler's to say (as a
        // launch of it says).
        QTest::newRow("OpenUri missing file")
            << kPlayer + QStringLiteral(".OpenUri") << QStringList{QStringLiteral("file:///no/such/file.mp3")}
            << QStringLiteral("openUri file:///no/such/file.mp3");
        // QUrl writes the scheme in lower case, and the "%20" has to reach the callback still
        // encoded.
        QTest::newRow("OpenUri https") << kPlayer + QStringLiteral(".OpenUri")
                                       << QStringList{QStringLiteral("HTTPS://radio.example.org/a%20b.mp3")}
                                       << QStringLiteral("openUri https://radio.example.org/a%20b.mp3");
        QTest::newRow("Raise") << kRoot + QStringLiteral(".Raise") << QStringList{} << QStringLiteral("raise");
        QTest::newRow("Quit") << kRoot + QStringLiteral(".Quit") << QStringList{} << QStringLiteral("quit");
        const QString set = kProperties + QStringLiteral(".Set");
        // The text of the bus arrives as the enumerator, which the recorder writes in its other
        // form: 'Track' becomes "MPRISLoopStatus.track".
        QTest::newRow("LoopStatus") << set << QStringList{kPlayer, QStringLiteral("LoopStatus"), QStringLiteral("<'Track'>")}
                                    << QStringLiteral("loopStatus MPRISLoopStatus.track");
        // The angle brackets are GVariant's notation for a variant, the type in which Set takes
        // its value.
        QTest::newRow("Rate") << set << QStringList{kPlayer, QStringLiteral("Rate"), QStringLiteral("<1.5>")}
                              << QStringLiteral("rate 1.5");
        QTest::newRow("Shuffle") << set << QStringList{kPlayer, QStringLiteral("Shuffle"), QStringLiteral("<true>")}
                                 << QStringLiteral("shuffle true");
        QTest::newRow("Volume") << set << QStringList{kPlayer, QStringLiteral("Volume"), QStringLiteral("<0.25>")}
                                << QStringLiteral("volume 0.25");
        QTest::newRow("Fullscreen") << set << QStringList{kRoot, QStringLiteral("Fullscreen"), QStringLiteral("<true>")}
                                    << QStringLiteral("fullscreen true");
    }

    void requestsReachCallbacks()
    {
        QFETCH(QString, method);
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        m_service->setEventHandler(m_recorder.handler());
        const Output output = gdbusCall(method, arguments);
        QVERIFY2(output.exitCode == 0, qPrintable(output.err));
        QCOMPARE(output.out, QStringLiteral("()"));
        // isNull() and not isEmpty(): the null text of the Stop row means that no line at all is
        // expected.
        QCOMPARE(m_recorder.calls, expected.isNull() ? QStringList() : QStringList{expected});
        // A Set changes nothing stored by itself.
        QCOMPARE(getProperty(kPlayer, QStringLiteral("Volume")).toDouble(), 1.0);
        QCOMPARE(getProperty(kRoot, QStringLiteral("Fullscreen")).toBool(), false);
    }

    // Without a handler every request simply succeeds.
    void noHandler()
    {
        // init() has made a new service and no handler was set on it, so these requests meet empty
        // callbacks, which must not be called.
        for (const QString &member : {QStringLiteral("Next"), QStringLiteral("Play"), QStringLiteral("Pause")}) {
            const Output output = gdbusCall(kPlayer + u'.' + member);
            QVERIFY2(output.exitCode == 0, qPrintable(output.err));
        }
    }

    // A request waits for its callback and other requests are answered
    // meanwhile; a failing callback is answered with Failed and a short text
    // (not left to the caller's time-out).
    void delayedAndFailingCallbacks()
    {
        // With the gate in place, the callback records its line and then stays suspended until the
        // test completes the gate.
        m_recorder.gate = player::Completer<bool>();
        m_service->setEventHandler(m_recorder.handler());
        // Sent without waiting: the reply cannot come until the gate opens further down, so a
        // waiting call would run into its time-out.
        QDBusPendingCall next = QDBusConnection::sessionBus().asyncCall(method(kPlayer, QStringLiteral("Next")));
        QTRY_COMPARE(m_recorder.calls, QStringList{QStringLiteral("next")});
        // Next is still held at the gate here, so this answer shows that one unfinished request
        // does not hold up the others.
        QCOMPARE(getProperty(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Sonarell"));
        // Leaves time for a reply sent too early to arrive; without the wait the next check could
        // pass by chance.
        QTest::qWait(100);
        QVERIFY(!next.isFinished());
        m_recorder.gate->complete(true);
        QTRY_VERIFY(next.isFinished());
        QCOMPARE(next.reply().type(), QDBusMessage::ReplyMessage);

        // Taken away first, so that the calls below fail at once instead of waiting at a gate. The
        // installed handler needs no renewal, since it reads both members from the recorder.
        m_recorder.gate.reset();
        m_recorder.fail = true;
        const Output output = gdbusCall(kPlayer + QStringLiteral(".PlayPause"));
        QVERIFY(output.exitCode != 0);
        QVERIFY2(output.err.contains(QStringLiteral("org.freedesktop.DBus.Error.Failed")), qPrintable(output.err));
        // The text consists of the member's name and the what() of the exception, so the caller
        // learns the reason along with the error name.
        QVERIFY2(output.err.contains(QStringLiteral("PlayPause failed: the player is gone")), qPrintable(output.err));
        const QDBusMessage reply = setBusProperty(kPlayer, QStringLiteral("Volume"), 0.5);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
        // For a property the text says "Set Volume", which tells it from a method of that name.
        QCOMPARE(reply.errorMessage(), QStringLiteral("Set Volume failed: the player is gone"));
    }

    // A burst of requests ends in one release of the memory the allocator
    // keeps free, a while after the last of them.
    void burstOfRequestsEndsInOneMemoryRelease()
    {
        // Requests of earlier tests may have left a release pending. It has to be over before the
        // count is taken, or it would be counted as one of this burst.
        QTRY_VERIFY_WITH_TIMEOUT(!platform::FreedMemoryRelease::pending(), 20000);
        const int before = platform::FreedMemoryRelease::releases();
        m_service->setEventHandler(m_recorder.handler());
        QList<QDBusPendingCall> calls;
        // Previous and Next take turns, and all twenty calls are sent before the first reply is
        // waited for, so they form one burst.
        for (int i = 0; i < 20; ++i)
            calls << QDBusConnection::sessionBus().asyncCall(method(kPlayer, i % 2 ? QStringLiteral("Next") : QStringLiteral("Previous")));
        for (const QDBusPendingCall &call : calls)
            QTRY_VERIFY(call.isFinished());
        // The release comes some time after the last request, so the test waits until none is
        // pending and then compares the count.
        QTRY_VERIFY_WITH_TIMEOUT(!platform::FreedMemoryRelease::pending(), 30000);
        // Exactly one more: a release per request would make twenty, and none at all would leave
        // the count as it was.
        QCOMPARE(platform::FreedMemoryRelease::releases(), before + 1);
    }

    // The object names the bus client's standard interfaces, then the two
    // MPRIS interfaces with exactly their members.
    void introspection()
    {
        const Output output = run(QStringLiteral("gdbus"), {QStringLiteral("introspect"), QStringLiteral("--session"),
                                                            QStringLiteral("--dest"), kName, QStringLiteral("--object-path"),
                                                            kPath, QStringLiteral("--xml")});
        QCOMPARE(output.exitCode, 0);
        QXmlStreamReader xml(output.out);
        // Kept in document order, since the comparison below also covers the order of the
        // interfaces.
        QStringList interfaces;
        QStringList members; // "kind name(args)" of the MPRIS interfaces
        QString interface, kind, name, args;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const auto a = xml.attributes();
                if (xml.name() == QLatin1StringView("interface")) {
                    interface = a.value(QStringLiteral("name")).toString();
                    interfaces << interface;
                } else if (xml.name() == QLatin1StringView("method") || xml.name() == QLatin1StringView("signal")) {
                    // Stays set until the element ends, and so marks the arguments in between as
                    // belonging to this method or signal.
                    kind = xml.name().toString();
                    name = a.value(QStringLiteral("name")).toString();
                    args.clear();
                } else if (xml.name() == QLatin1StringView("arg") && !kind.isEmpty()) {
                    args += QStringLiteral("%1 %2 %3;").arg(a.value(QStringLiteral("type")), a.value(QStringLiteral("name")),
                                                            a.value(QStringLiteral("direction")));
                } else if (xml.name() == QLatin1StringView("property") && interface.startsWith(kRoot)) {
                    // The common start is cut off: members of the Player interface begin with
                    // ".Player", those of the root interface with nothing, which is why their
                    // expected lines start with a blank.
                    members << QStringLiteral("%1 property %2 %3 %4")
                                   .arg(interface.mid(kRoot.size()), a.value(QStringLiteral("name")),
                                        a.value(QStringLiteral("type")), a.value(QStringLiteral("access")));
                } else if (xml.name() == QLatin1StringView("annotation") && interface.startsWith(kRoot)) {
                    // No annotation is expected, so a single one adds a line that makes the
                    // comparison fail.
                    members << QStringLiteral("annotation");
                }
            } else if (xml.isEndElement() && (xml.name() == QLatin1StringView("method")
                                               || xml.name() == QLatin1StringView("signal"))) {
                // Added at the end tag, when the arguments are complete. SetPosition thus becomes
                // ".Player method SetPosition(o TrackId in;x Position in;)".
                if (interface.startsWith(kRoot))
                    members << QStringLiteral("%1 %2 %3(%4)").arg(interface.mid(kRoot.size()), kind, name, args);
                kind.clear();
            }
        }
        // The loop also ends at malformed XML; without this check a broken document would show up
        // merely as missing members.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(interfaces, (QStringList{QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                          QStringLiteral("org.freedesktop.DBus.Peer"), kProperties, kRoot, kPlayer}));
        // The full list in order, with types, directions and access. It is what clients rely on,
        // so any change to the interface has to be made here as well.
        const QStringList expected{
            QStringLiteral(" method Raise()"),
            QStringLiteral(" method Quit()"),
            QStringLiteral(" property CanQuit b read"),
            QStringLiteral(" property Fullscreen b readwrite"),
            QStringLiteral(" property CanSetFullscreen b read"),
            QStringLiteral(" property CanRaise b read"),
            QStringLiteral(" property HasTrackList b read"),
            QStringLiteral(" property Identity s read"),
            QStringLiteral(" property DesktopEntry s read"),
            QStringLiteral(" property SupportedUriSchemes as read"),
            QStringLiteral(" property SupportedMimeTypes as read"),
            QStringLiteral(".Player method Next()"),
            QStringLiteral(".Player method Previous()"),
            QStringLiteral(".Player method Pause()"),
            QStringLiteral(".Player method PlayPause()"),
            QStringLiteral(".Player method Stop()"),
            QStringLiteral(".Player method Play()"),
            QStringLiteral(".Player method Seek(x Offset in;)"),
            QStringLiteral(".Player method SetPosition(o TrackId in;x Position in;)"),
            QStringLiteral(".Player method OpenUri(s Uri in;)"),
            QStringLiteral(".Player signal Seeked(x Position out;)"),
            QStringLiteral(".Player property PlaybackStatus s read"),
            QStringLiteral(".Player property LoopStatus s readwrite"),
            QStringLiteral(".Player property Rate d readwrite"),
            QStringLiteral(".Player property Shuffle b readwrite"),
            QStringLiteral(".Player property Metadata a{sv} read"),
            QStringLiteral(".Player property Volume d readwrite"),
            QStringLiteral(".Player property Position x read"),
            QStringLiteral(".Player property MinimumRate d read"),
            QStringLiteral(".Player property MaximumRate d read"),
            QStringLiteral(".Player property CanGoNext b read"),
            QStringLiteral(".Player property CanGoPrevious b read"),
            QStringLiteral(".Player property CanPlay b read"),
            QStringLiteral(".Player property CanPause b read"),
            QStringLiteral(".Player property CanSeek b read"),
            QStringLiteral(".Player property CanControl b read"),
        };
        QCOMPARE(members, expected);

        // The Peer interface is listed above; this shows that it is answered too.
        const Output ping = gdbusCall(QStringLiteral("org.freedesktop.DBus.Peer.Ping"));
        QVERIFY2(ping.exitCode == 0, qPrintable(ping.err));
    }

    // Setters announce real changes only, each with its interface; Position
    // is never announced as a property.
    void settersAnnounceRealChanges()
    {
        // The bus signal is relayed through a signal of this class, since QSignalSpy can watch a
        // signal of an object but not one on the bus.
        QSignalSpy changes(this, SIGNAL(propertiesChanged(QString, QVariantMap, QStringList)));
        QVERIFY(QDBusConnection::sessionBus().connect(kName, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                                      SIGNAL(propertiesChanged(QString, QVariantMap, QStringList))));
        // The value is set twice in a row here and in some of the calls below; the second call
        // finds it equal and must announce nothing.
        m_service->rate(1.5);
        m_service->rate(1.5);
        m_service->volume(0.5);
        m_service->volume(0.5);
        m_service->loopStatus(MPRISLoopStatus::playlist);
        m_service->playbackStatus(MPRISPlaybackStatus::playing);
        m_service->shuffle(true);
        m_service->canGoNext(false);
        m_service->canGoPrevious(false);
        m_service->minimumRate(0.5);
        m_service->maximumRate(2.0);
        m_service->fullscreen(true);
        // These two must not add a PropertiesChanged. Whether they cause a Seeked is of no concern
        // here, as the spy does not listen to that signal.
        m_service->position(seconds(2));
        m_service->position(seconds(3));
        MPRISMetadata metadata{QUrl(QStringLiteral("file:///m/a.mp3"))};
        metadata.title = QStringLiteral("A");
        m_service->metadata(metadata);
        m_service->metadata(metadata);
        // Nine changes on the way from Rate to MaximumRate, then Fullscreen and Metadata make 11.
        // The repeated values and the positions add nothing.
        QTRY_COMPARE(changes.size(), 11);
        // The count has been reached; the extra time is there to catch a twelfth signal that comes
        // late.
        QTest::qWait(200);
        QCOMPARE(changes.size(), 11);
        QStringList seen;
        for (const QList<QVariant> &change : changes) {
            const QVariantMap properties = change.at(1).toMap();
            // Every setter announces its own property alone, and with the new value: the list of
            // invalidated names, checked next, stays empty.
            QCOMPARE(properties.size(), 1);
            QVERIFY(change.at(2).toStringList().isEmpty());
            // Interface and property in short form: the Player interface shrinks to ".Player" and
            // the root interface to nothing.
            seen << QStringLiteral("%1 %2").arg(change.at(0).toString().mid(kRoot.size()), properties.firstKey());
        }
        QCOMPARE(seen, (QStringList{QStringLiteral(".Player Rate"), QStringLiteral(".Player Volume"),
                                    QStringLiteral(".Player LoopStatus"), QStringLiteral(".Player PlaybackStatus"),
                                    QStringLiteral(".Player Shuffle"), QStringLiteral(".Player CanGoNext"),
                                    QStringLiteral(".Player CanGoPrevious"), QStringLiteral(".Player MinimumRate"),
                                    QStringLiteral(".Player MaximumRate"), QStringLiteral(" Fullscreen"),
                                    QStringLiteral(".Player Metadata")}));
        // The second position, 3 s, can be read as 3000000 µs although no signal mentioned it.
        // Clients have to ask for the position.
        QCOMPARE(getProperty(kPlayer, QStringLiteral("Position")).toLongLong(), 3000000);
        QCOMPARE(getProperty(kPlayer, QStringLiteral("LoopStatus")).toString(), QStringLiteral("Playlist"));
        QCOMPARE(getProperty(kRoot, QStringLiteral("Fullscreen")).toBool(), true);
        const QDBusArgument published = getProperty(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>();
        mpris::Dictionary dictionary;
        // Streamed into mpris::Dictionary, which keeps the order of the entries, so that the keys
        // can be compared as a list.
        published >> dictionary;
        QCOMPARE(dictionary.keys(), (QStringList{QStringLiteral("mpris:trackid"), QStringLiteral("xesam:title"),
                                                 QStringLiteral("xesam:url")}));
        QCOMPARE(dictionary.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 kPrefix + QStringLiteral("KNK9fnLtL2evHzfAQe43"));
    }

    // Seeked: for a position that jumps away from where playback would have
    // taken it, once for a reported seek when the position reaches it, never
    // for steady progress or for the start of a new item.
    void seekedSignal()
    {
        QSignalSpy seeked(this, SIGNAL(seeked(qlonglong)));
        QVERIFY(QDBusConnection::sessionBus().connect(kName, kPath, kPlayer, QStringLiteral("Seeked"), this,
                                                      SIGNAL(seeked(qlonglong))));
        // Paused: the position stays, any move is a jump.
        m_service->position(milliseconds(500)); // within the tolerance of 0
        // 9.5 s beyond the last position while paused, far more than the tolerance of one second,
        // so this one is announced.
        m_service->position(seconds(10));
        QTRY_COMPARE(seeked.size(), 1);
        QCOMPARE(seeked.at(0).at(0).toLongLong(), 10000000);
        // Playing: steady progress at the rate is no jump (the positions
        // follow the clock, however late the waits end).
        m_service->playbackStatus(MPRISPlaybackStatus::playing);
        // Measures the time really spent waiting. Adding a fixed 250 ms per round would fall
        // behind the service's own clock on a busy machine and could end up looking like a jump.
        QElapsedTimer clock;
        clock.start();
        microseconds progress = seconds(10);
        for (int i = 1; i <= 4; ++i) {
            QTest::qWait(250);
            progress = seconds(10) + microseconds(clock.nsecsElapsed() / 1000);
            m_service->position(progress);
        }
        // From here the expected position moves two seconds for each second that passes, so the
        // clock is started afresh and its reading doubled below.
        m_service->rate(2.0);
        clock.restart();
        QTest::qWait(500);
        m_service->position(progress + 2 * microseconds(clock.nsecsElapsed() / 1000));
        QTest::qWait(200);
        // Still just the jump to 10 s.
        QCOMPARE(seeked.size(), 1);
        // A seek reported before it happens: the stale position before it is
        // no jump, the one at its target is announced once.
        m_service->seeking(seconds(60));
        // A position from before the seek, as may still arrive after the seek has been reported.
        // It is far from the target of 60 s and must cause no signal.
        m_service->position(seconds(13));
        m_service->position(seconds(60));
        // 50 ms past the target: the seek has been announced by the position before it, so this is
        // ordinary progress.
        m_service->position(seconds(60) + milliseconds(50));
        QTRY_COMPARE(seeked.size(), 2);
        QCOMPARE(seeked.at(1).at(0).toLongLong(), 60000000);
        // A new item starts at 0 without a Seeked.
        m_service->position(microseconds(0), true);
        QTest::qWait(300);
        QCOMPARE(seeked.size(), 2);
        // The new position is stored all the same; only the signal is left out.
        QCOMPARE(getProperty(kPlayer, QStringLiteral("Position")).toLongLong(), 0);
    }

    // Disposal releases the name and withdraws the object; the setters do
    // nothing afterwards.
    void disposeReleasesTheName()
    {
        testsupport::waitFor(m_service->dispose());
        // Polled, since this process asks the bus over another connection than the one the service
        // has closed.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
        // Must be harmless on a disposed service that still exists; the object is destroyed only
        // on the next line.
        m_service->rate(1.5);
        m_service.reset();
        // A new service takes the name again.
        m_service = testsupport::waitFor(MPRIS::create());
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
        // The 1.5 set after the disposal left nothing behind: the new service starts from its own
        // initial values.
        QCOMPARE(getProperty(kPlayer, QStringLiteral("Rate")).toDouble(), 1.0);
    }

    // A desktop shell calls as soon as the name appears: the object is there
    // already. The client (gdbus, another process) waits for the name and
    // asks at once, while this thread does nothing more for the service
    // than what create() did before its first wait.
    void objectAnswersOnceTheNameAppears()
    {
        testsupport::waitFor(m_service->dispose());
        m_service.reset();
        // The old name must be gone first, or the client below would find it at once and call a
        // service that no longer answers.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));

        QProcess client;
        // Puts the error output into the same text, so that a failure message shows what gdbus
        // complained about.
        client.setProcessChannelMode(QProcess::MergedChannels);
        // The call follows the wait within one shell command, so hardly any time passes between
        // the appearance of the name and the request. The wait ends after 60 seconds, before the
        // 90 seconds this test allows the client.
        client.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("gdbus wait --session --timeout 60 %1 && gdbus call --session --dest %1 "
                                     "--object-path %2 --method org.freedesktop.DBus.Properties.Get %3 Identity")
                          .arg(kName, kPath, kRoot)});
        // The client runs before the service is created and so can be waiting already when the
        // name appears.
        QVERIFY(client.waitForStarted(10000));
        // The task starts running when it is called and goes on to its first suspension. The
        // object has to be exported and the name requested within that stretch, because this
        // thread then blocks until the client is done.
        QCoro::Task<std::unique_ptr<MPRIS>> creating = MPRIS::create();
        // No event of this thread runs until the client has its answer.
        QVERIFY(client.waitForFinished(90000));
        const QString answer = QString::fromUtf8(client.readAll()).trimmed();
        QVERIFY2(client.exitCode() == 0, qPrintable(answer));
        QCOMPARE(answer, QStringLiteral("(<'Sonarell'>,)"));
        // Now the rest of create() may run. The result is kept in the member, so cleanup()
        // disposes of it as usual.
        m_service = testsupport::waitFor(std::move(creating));
        QVERIFY(m_service);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(kName));
    }

signals:
    // These two are emitted by the bus connection, not by this class. Their parameters have to
    // match the D-Bus signatures, "sa{sv}as" here and "x" for seeked, or the connection will not
    // deliver the signals.
    void propertiesChanged(QString interface, QVariantMap changed, QStringList invalidated);
    void seeked(qlonglong position);
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMpris)
#include "tst_mpris.moc"
