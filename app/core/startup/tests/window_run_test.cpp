// The whole program on a real X server under a window manager that draws a
// title bar (openbox): full screen on the now-playing screen, entered by a
// double click on the background or by its button and left by Escape, the
// button or a double click, gives the window back as it was before, maximised
// or normal, inside the screen's available area; the geometry to restore a
// maximised window to stays the one from before, and so does what is saved.
// The program starts with the geometry a previous run saved. The clicks and
// keys are real X events (xdotool), the window is maximised and restored by
// a double click on the manager's title bar. Pictures of the window after
// each round go to the build folder's "screenshots".

#include "app/core/media_library/application_media_library.h"
#include "app/core/startup/application.h"
#include "app/ui/router/router.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "testing/window_manager.h"
#include "window/framewright.h"
#include "window/saved_window_state.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

using testsupport::screenshotPath;

QString text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

class WindowRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    testsupport::WindowManager m_manager;
    QString m_xdotool;
    std::unique_ptr<Application> m_application;
    int m_round = 0;

    QQuickWindow *window() const { return m_application->window(); }
    QQuickItem *named(const QString &name) const { return programrun::namedIn(window(), name); }

    // Runs xdotool with these arguments; whether it succeeded.
    bool xdotool(const QStringList &arguments) const
    {
        QProcess process;
        process.start(m_xdotool, arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    // The window's place and size as the X server has them (the client
    // area, without the frame).
    QRect serverGeometry() const
    {
        QProcess probe;
        probe.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window()->winId())});
        if (!probe.waitForFinished(10000))
            return {};
        const QString out = QString::fromLatin1(probe.readAllStandardOutput());
        const auto value = [&out](const char *label) {
            const QRegularExpression pattern(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(label)));
            return pattern.match(out).captured(1).toInt();
        };
        return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
    }
    // The frame the window manager draws around the window, as the X server
    // has it (_NET_FRAME_EXTENTS: left, right, top, bottom).
    QMargins serverFrame() const
    {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window()->winId()),
                                              QStringLiteral("_NET_FRAME_EXTENTS")});
        if (!probe.waitForFinished(10000))
            return {};
        static const QRegularExpression pattern(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
        const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(probe.readAllStandardOutput()));
        if (!match.hasMatch())
            return {};
        return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                        match.captured(4).toInt());
    }
    // A real click (or double click) at the centre of an item.
    bool clickAt(QQuickItem *item, int clicks = 1) const
    {
        if (!item)
            return false;
        const QPoint centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        return xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                        QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                        QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
    }
    // A real double click on the window manager's title bar, which
    // maximises the window or restores it.
    bool doubleClickTitleBar() const
    {
        const QRect client = serverGeometry();
        const QMargins frame = serverFrame();
        if (frame.top() <= 0)
            return false;
        return xdotool({QStringLiteral("mousemove"), QString::number(client.center().x()),
                        QString::number(client.top() - frame.top() / 2), QStringLiteral("click"),
                        QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                        QStringLiteral("60"), QStringLiteral("1")});
    }
    // What the state file holds after the program has stored its state.
    std::optional<SavedWindowState> saved() const
    {
        testsupport::waitFor(Framewright::instance()->save());
        QFile file(WindowState::getStoragePath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        try {
            return SavedWindowState::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        } catch (...) {
            return std::nullopt;
        }
    }
    bool maximized() const { return window()->windowStates() & Qt::WindowMaximized; }
    // The window with its frame, where the X server has them, lies inside
    // the screen's available area.
    bool insideTheScreen(QString *where) const
    {
        const QRect area = window()->screen()->availableGeometry();
        const QRect outer = serverGeometry().marginsAdded(serverFrame());
        *where = QStringLiteral("the frame at %1 in %2").arg(text(outer), text(area));
        return !serverFrame().isNull() && area.contains(outer);
    }

    // Starts the program under the manager and waits for its library.
    void startProgram()
    {
        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT(!serverFrame().isNull(), 10000);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!testsupport::WindowManager::available() || m_xdotool.isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("needs openbox, xdotool, xwininfo and xprop");
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        QCOMPARE(testsupport::copyFixtures(m_dir.filePath(QStringLiteral("music"))).size(),
                 testsupport::audioFixtureNames().size());
        // The manager takes the screen before the window maps.
        QVERIFY(m_manager.start());

        // With SONARELL_TEST_SAVED_WINDOW set, what a previous run saved: a
        // normal window that fits the screen with the manager's frame (a 20
        // pixel title bar, borders of 1 and a bottom handle of 5 pixels), at
        // the top left of its area. Without it the first start's window.
        if (qEnvironmentVariableIsEmpty("SONARELL_TEST_SAVED_WINDOW")) {
            startProgram();
            return;
        }
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = QSize(1024, 600).boundedTo(area.size().shrunkBy(QMargins(1, 20, 1, 5)));
        const QString state = WindowState::getStoragePath();
        QVERIFY(QDir().mkpath(QFileInfo(state).path()));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(SavedWindowState{area.x() + 1, area.y() + 20, size.width(), size.height(), false}
                                     .toJson()).toJson());
        file.close();
        startProgram();
    }

    // Every way into and out of full screen, round after round, gives back
    // the state and the normal geometry from before, inside the screen; a
    // maximised window restores to that geometry afterwards, and the state
    // file holds it throughout.
    void fullscreenGivesBackTheWindow_data()
    {
        QTest::addColumn<bool>("wasMaximized");
        QTest::addColumn<QString>("enter");
        QTest::addColumn<QString>("leave");
        QTest::newRow("normal, double click, double click") << false << "double click" << "double click";
        QTest::newRow("normal, double click, Escape") << false << "double click" << "Escape";
        QTest::newRow("normal, button, button") << false << "button" << "button";
        QTest::newRow("maximised, double click, Escape") << true << "double click" << "Escape";
        QTest::newRow("maximised, button, button") << true << "button" << "button";
        QTest::newRow("maximised, double click, double click") << true << "double click" << "double click";
    }
    void fullscreenGivesBackTheWindow()
    {
        QFETCH(bool, wasMaximized);
        QFETCH(QString, enter);
        QFETCH(QString, leave);
        PlatformWindow *host = Framewright::instance();
        QVERIFY(host);
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/albums"));
        QTRY_VERIFY(programrun::navigatorsIdle(window()));

        // The window as the user left it: normal (as the last run saved it,
        // or as the last row left it), and maximised for some rows.
        if (maximized())
            QVERIFY(doubleClickTitleBar());
        QTRY_VERIFY_WITH_TIMEOUT(!maximized(), 10000);
        QString where;
        QTRY_VERIFY2_WITH_TIMEOUT(insideTheScreen(&where) && host->normalGeometry() == serverGeometry(),
                                  qPrintable(where), 10000);
        const QRect before = serverGeometry();
        const QRect area = window()->screen()->availableGeometry();
        if (wasMaximized) {
            QVERIFY(doubleClickTitleBar());
            QTRY_VERIFY_WITH_TIMEOUT(maximized(), 10000);
            QTRY_VERIFY(serverGeometry().width() > before.width() || serverGeometry().height() > before.height());
        }
        const QRect shown = serverGeometry();
        // The frame the window has now, and will have again after full screen.
        const QMargins frame = serverFrame();
        const SavedWindowState kept{before.x(), before.y(), before.width(), before.height(), wasMaximized};
        QCOMPARE(saved(), kept);

        router.push(QStringLiteral("/now-playing"));
        QTRY_COMPARE(router.snapshot().path, QStringLiteral("/now-playing"));
        QTRY_VERIFY(programrun::navigatorsIdle(window()));
        QTest::qWait(200);

        for (int round = 0; round < 3; ++round) {
            ++m_round;
            if (router.snapshot().path != u"/now-playing") {
                router.push(QStringLiteral("/now-playing"));
                QTRY_COMPARE(router.snapshot().path, QStringLiteral("/now-playing"));
                QTRY_VERIFY(programrun::navigatorsIdle(window()));
                QTest::qWait(200);
            }
            if (enter == u"button")
                QVERIFY(clickAt(named(QStringLiteral("fullscreenButton"))));
            else
                QVERIFY(clickAt(named(QStringLiteral("tapLayer")), 2));
            QTRY_VERIFY_WITH_TIMEOUT(host->fullscreen(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(serverGeometry(), window()->screen()->geometry(), 10000);
            // While full screen, the state to keep is the one from before,
            // and the smallest size the desktop may give the window stays
            // one that fits the screen with the frame it will have again.
            QCOMPARE(saved(), kept);
            QTest::qWait(300);
            const QSize smallest = window()->minimumSize().grownBy(frame);
            QVERIFY2(area.width() >= smallest.width() && area.height() >= smallest.height(),
                     qPrintable(QStringLiteral("round %1: a minimum of %2x%3 with the frame in %4x%5")
                                    .arg(round).arg(smallest.width()).arg(smallest.height())
                                    .arg(area.width()).arg(area.height())));

            if (leave == u"Escape")
                QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            else if (leave == u"button")
                QVERIFY(clickAt(named(QStringLiteral("fullscreenButton"))));
            else
                QVERIFY(clickAt(named(QStringLiteral("tapLayer")), 2));
            QTRY_VERIFY_WITH_TIMEOUT(!host->fullscreen(), 10000);
            QTRY_COMPARE(maximized(), wasMaximized);
            // Where it was, as it was, and inside the screen with its frame.
            QTRY_VERIFY2_WITH_TIMEOUT(serverGeometry() == shown && insideTheScreen(&where),
                                      qPrintable(QStringLiteral("round %1: %2 instead of %3; %4")
                                                     .arg(round).arg(text(serverGeometry()), text(shown), where)),
                                      10000);
            QTest::qWait(700); // what settles after, and a save on change
            QVERIFY2(serverGeometry() == shown && insideTheScreen(&where),
                     qPrintable(QStringLiteral("round %1: %2 instead of %3; %4")
                                    .arg(round).arg(text(serverGeometry()), text(shown), where)));
            QVERIFY(window()->grabWindow().save(screenshotPath(
                QStringLiteral("window-fullscreen-%1-%2.png").arg(window()->screen()->size().height()).arg(m_round))));
            QCOMPARE(saved(), kept);
        }

        if (wasMaximized) {
            // Restored by the desktop to the geometry from before.
            QVERIFY(doubleClickTitleBar());
            QTRY_VERIFY_WITH_TIMEOUT(!maximized(), 10000);
            QTRY_VERIFY2_WITH_TIMEOUT(serverGeometry() == before,
                                      qPrintable(QStringLiteral("restored to %1 instead of %2")
                                                     .arg(text(serverGeometry()), text(before))),
                                      10000);
            QTest::qWait(700);
            QCOMPARE(serverGeometry(), before);
            QCOMPARE(saved(), (SavedWindowState{before.x(), before.y(), before.width(), before.height(), false}));
        }
    }

    void cleanupTestCase()
    {
        if (m_application)
            QVERIFY(programrun::closeProgram());
        m_manager.stop();
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<WindowRunTest>(argc, argv);
}
#include "window_run_test.moc"
