// QML reads the coordinator through the `MediaPlayer` singleton of module
// Sonarell.MediaPlayer: per-field bindings follow the state, the request
// invokables reach the engine, and a failing request never throws into QML.

#include "app/core/media_player/actions.h"
#include "app/core/media_player/media_player.h"
#include "player/vivaplay.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>
#include <type_traits>

// Builds one QML object from inline source and drives it by name: its functions forward to the
// singleton's requests, and its bound properties are read back to see the result. The slots share
// this view and one player, and Qt Test runs them in declaration order. That order matters: the
// empty queue is checked first, then a volume of 35 and a queue of two are set, and the failure
// test expects both unchanged.
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)

class TestMediaPlayerQml : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed before it.
    std::unique_ptr<QObject> m_view;

    QVariant read(const char *name) const { return m_view->property(name); }
    void call(const char *function, QVariant argument = {})
    {
        // An invalid QVariant stands for "no argument". NaN still makes a valid one, so it does
        // reach QML.
        if (argument.isValid())
            QVERIFY(QMetaObject::invokeMethod(m_view.get(), function, Q_ARG(QVariant, argument)));
        else
            QVERIFY(QMetaObject::invokeMethod(m_view.get(), function));
    }

private slots:
    void initTestCase()
    {
        qputenv("SONARELL_MPV_AO", "null");
        player::Vivaplay::ensureInitialized();
        actions::mediaPlayerOpenOnOpen = [] {};
        // Wait for the player here, so that the bindings and requests below meet one that is
        // ready.
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        m_engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQml
            import Sonarell.MediaPlayer
            QtObject {
                property real volume: MediaPlayer.volume
                property int count: MediaPlayer.playables.count
                property bool hasCurrent: MediaPlayer.hasCurrent
                property string title: MediaPlayer.current.title ?? ""
                property bool mixing: MediaPlayer.mixOffset !== undefined
                property bool loopOne: MediaPlayer.loop === MediaPlayer.LoopOne
                property int index: MediaPlayer.index
                function setVolume(value) { MediaPlayer.requestSetVolume(value) }
                function open(uri) {
                    MediaPlayer.requestOpen([{uri: uri, title: "First", subtitle: ["A"], description: []},
                                             {uri: uri, title: "Second", subtitle: [], description: []}], 1)
                }
                function openBroken() { MediaPlayer.requestOpen([{uri: 5}]) }
                function jumpFar() { MediaPlayer.requestJump(99) }
                function loopOnce() { MediaPlayer.requestSetLoop(MediaPlayer.LoopOne) }
                function loopUnknown() { MediaPlayer.requestSetLoop(7) }
            }
        )", QUrl(QStringLiteral("qrc:/test.qml")));
        m_view.reset(component.create());
        // create() returns null when the source or its import fails to load. Failing here also
        // skips the tests that would read the view.
        QVERIFY2(m_view, qPrintable(component.errorString()));
    }

    void singletonIsTheInstance()
    {
        // QML prefers a default constructor to create(), and would then build a second object of
        // its own.
        QVERIFY(!std::is_default_constructible_v<MediaPlayer>);
        QCOMPARE(MediaPlayer::create(nullptr, nullptr), &MediaPlayer::instance());
        // With C++ ownership the engine leaves the instance alone, so cleanup can still dispose it
        // after the engine is gone.
        QCOMPARE(QQmlEngine::objectOwnership(&MediaPlayer::instance()), QQmlEngine::CppOwnership);
        QCOMPARE(read("count").toInt(), 0);
        QCOMPARE(read("hasCurrent").toBool(), false);
        QCOMPARE(read("title").toString(), QString());
        QCOMPARE(read("mixing").toBool(), false);
    }

    void requestsReachTheEngine()
    {
        call("setVolume", 35.0);
        // The request returns before the state has followed, so the binding is polled.
        QTRY_COMPARE_WITH_TIMEOUT(read("volume").toDouble(), 35.0, 20000);
        call("loopOnce");
        QTRY_COMPARE_WITH_TIMEOUT(read("loopOne").toBool(), true, 20000);
        call("open", testsupport::fixture(QStringLiteral("tone.flac")));
        QTRY_COMPARE_WITH_TIMEOUT(read("count").toInt(), 2, 20000);
        // Both items have the same uri; the index shows that the second argument of requestOpen,
        // 1, was used.
        QTRY_COMPARE_WITH_TIMEOUT(read("index").toInt(), 1, 20000);
        QVERIFY(read("hasCurrent").toBool());
        QVERIFY(!read("title").toString().isEmpty());
    }

    // Bad values are refused and printed; QML goes on.
    void failuresStayOutOfQml()
    {
        // Registered before the call; the test also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setVolume")));
        call("setVolume", std::nan(""));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("open")));
        call("openBroken");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("jump")));
        call("jumpFar");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("setLoop")));
        call("loopUnknown");
        // A bad value that got through would show only later, so give it time before comparing.
        QTest::qWait(300);
        QCOMPARE(read("volume").toDouble(), 35.0);
        QCOMPARE(read("count").toInt(), 2);
    }

    void cleanupTestCase()
    {
        // The bindings go first, so none is evaluated against a disposed player.
        m_view.reset();
        m_engine.reset();
        MediaPlayer::instance().dispose();
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayerQml)
#include "tst_media_player_qml.moc"
