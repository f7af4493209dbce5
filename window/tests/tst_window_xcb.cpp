// On a real X server (Xvfb, 800 x 600): the saved position is where the
// window appears, and the minimum size shrinks to the small screen.

#include "testing/wait_for.h"
#include "testing/window_manager.h"
#include "window/platform_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class TestWindowXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs the xcb platform (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
    }

    void savedPositionIsApplied()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WindowState.JSON"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(SavedWindowState{123, 145, 400, 300, false}.toJson()).toJson());
        file.close();

        QQuickWindow window;
        window.setColor(QColor(255, 0, 0));
        PlatformWindow object(&window, path);
        testsupport::waitFor(object.restore());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Where the X server put it, not what Qt remembers.
        QTRY_COMPARE(window.mapToGlobal(QPoint(0, 0)), QPoint(123, 145));
        QCOMPARE(window.size(), QSize(400, 300));

        // And what the screen shows there.
        QImage screen;
        auto isRed = [&screen](int x, int y) { return screen.pixelColor(x, y) == QColor(255, 0, 0); };
        QTRY_VERIFY_WITH_TIMEOUT(
            (screen = window.screen()->grabWindow(0).toImage(), isRed(125, 147) && isRed(520, 442)), 5000);
        screen.save(QDir(qEnvironmentVariable("SONARELL_BINARY_DIR", QStringLiteral("."))).filePath(QStringLiteral("window_xcb_saved_position.png")));
        QVERIFY(!isRed(120, 142));
        QVERIFY(!isRed(525, 447));

        // A move is saved.
        window.setPosition(50, 60);
        QTRY_COMPARE(window.mapToGlobal(QPoint(0, 0)), QPoint(50, 60));
        testsupport::waitFor(object.save());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(SavedWindowState::fromJson(QJsonDocument::fromJson(saved.readAll()).object()),
                 (SavedWindowState{50, 60, 400, 300, false}));
    }

    void minimumSizeFitsTheScreen()
    {
        QQuickWindow window;
        PlatformWindow object(&window, QString());
        object.setMinimumSize(QSizeF(1024.0, 600.0));
        const QSize available = window.screen()->availableSize();
        QCOMPARE(window.minimumSize(), QSize(1024, 600).boundedTo(available));
        QVERIFY(available.width() < 1024); // the test screen is 800 pixels wide
    }

    // A first window (nothing saved) opens within the screen's available
    // area, at its default size where that fits; a saved geometry stays.
    void defaultSizeFitsTheScreen_data()
    {
        QTest::addColumn<QSize>("defaultSize");
        QTest::addColumn<QSize>("minimumSize");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QSize>("expected");
        // The test screen is 800 x 600.
        QTest::newRow("desktop, first start") << QSize(1024, 600) << QSize(1024, 600) << false << QSize(800, 600);
        QTest::newRow("mobile, first start") << QSize(412, 915) << QSize(360, 640) << false << QSize(412, 600);
        QTest::newRow("small default") << QSize(400, 300) << QSize(360, 200) << false << QSize(400, 300);
        QTest::newRow("saved geometry") << QSize(412, 915) << QSize(360, 640) << true << QSize(500, 600);
    }
    void defaultSizeFitsTheScreen()
    {
        QFETCH(QSize, defaultSize);
        QFETCH(QSize, minimumSize);
        QFETCH(bool, saved);
        QFETCH(QSize, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("WindowState.JSON"));
        if (saved) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QJsonDocument(SavedWindowState{10, 0, 500, 600, false}.toJson()).toJson());
        }
        QQuickWindow window;
        // As the program's window starts before the start-up sizes it.
        window.resize(1024, 600);
        PlatformWindow object(&window, path);
        testsupport::waitFor(object.restore());
        object.setMinimumSize(QSizeF(minimumSize));
        object.setDefaultSize(QSizeF(defaultSize));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.size(), expected);
        const QRect available = window.screen()->availableGeometry();
        QVERIFY(available.width() < 1024 && available.height() < 915);
        QVERIFY(window.width() <= available.width() && window.height() <= available.height());
    }

    // Under a window manager that draws a title bar: the minimum leaves room
    // for it, so the window, normal or maximised, lies inside the screen's
    // available area.
    void minimumSizeLeavesRoomForTheTitleBar()
    {
        if (!testsupport::WindowManager::available())
            QSKIP("needs openbox");
        testsupport::WindowManager manager;
        QVERIFY(manager.start());

        QQuickWindow window;
        PlatformWindow object(&window, QString());
        object.setMinimumSize(QSizeF(1024.0, 600.0));
        window.resize(1024, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The manager's frame is around the window.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameMargins().top() > 0, 10000);
        const QRect area = window.screen()->availableGeometry();
        const auto inside = [&] { return area.contains(window.frameGeometry()); };
        QTRY_VERIFY(window.minimumHeight() + window.frameMargins().top() + window.frameMargins().bottom()
                    <= area.height());
        QTRY_VERIFY(inside());
        window.showMaximized();
        QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
        QTRY_VERIFY(inside());
        QImage screen = window.screen()->grabWindow(0).toImage();
        screen.save(QDir(qEnvironmentVariable("SONARELL_BINARY_DIR", QStringLiteral(".")))
                        .filePath(QStringLiteral("window_xcb_title_bar.png")));
    }

    // Under a window manager: leaving full screen gives the window back in
    // the state it had before, maximised or normal, and while it is full
    // screen the state to keep is that one.
    void leavingFullscreenGivesBackTheState_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximised") << true;
        QTest::newRow("normal") << false;
    }
    void leavingFullscreenGivesBackTheState()
    {
        QFETCH(bool, maximized);
        if (!testsupport::WindowManager::available())
            QSKIP("needs openbox");
        testsupport::WindowManager manager;
        QVERIFY(manager.start());

        QQuickWindow window;
        PlatformWindow object(&window, QString());
        window.resize(500, 300);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            QProcess p; p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start("sh", {"-c", QString("echo DEBUG; xwininfo -root -tree | head -30; xprop -id %1; xprop -root | grep -i net_supp; ps aux | grep -c [o]penbox").arg(window.winId())});
            p.waitForFinished();
            QFAIL("not exposed");
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.frameMargins().top() > 0, 10000);
        const QRect screen = window.screen()->geometry();
        if (maximized) {
            window.showMaximized();
            QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
            QTRY_VERIFY(window.width() > 500);
        }
        for (int round = 0; round < 2; ++round) {
            object.setIsFullscreen(true);
            QTRY_VERIFY(object.fullscreen());
            QTRY_COMPARE(window.size(), screen.size());
            QCOMPARE(object.currentState(std::nullopt).maximized, maximized);
            object.setIsFullscreen(false);
            QTRY_VERIFY(!object.fullscreen());
            QTRY_COMPARE(bool(window.windowStates() & Qt::WindowMaximized), maximized);
            if (maximized)
                QTRY_VERIFY(window.width() > 500 && window.size() != screen.size());
            else
                QTRY_COMPARE(window.size(), QSize(500, 300));
            QCOMPARE(object.currentState(std::nullopt).maximized, maximized);
        }
    }

    // A maximised window that has been full screen and is then restored by
    // a desktop that lost the geometry to restore it to (openbox, at times,
    // gives it the whole available area, the size it had maximised): it is
    // given back the normal geometry from before, which is also what is
    // kept. A size the user gives it afterwards stays.
    void restoreAfterFullscreenGivesBackTheNormalGeometry()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!testsupport::WindowManager::available() || xdotool.isEmpty())
            QSKIP("needs openbox and xdotool");
        testsupport::WindowManager manager;
        QVERIFY(manager.start());
        const auto run = [&xdotool](const QStringList &arguments) {
            QProcess process;
            process.start(xdotool, arguments);
            return process.waitForFinished(10000) && process.exitCode() == 0;
        };

        QQuickWindow window;
        PlatformWindow object(&window, QString());
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.frameMargins().top() > 0, 10000);
        QTRY_COMPARE(object.normalGeometry(), std::optional<QRect>(window.geometry()));
        const QRect normal = window.geometry();
        const QMargins frame = window.frameMargins();
        window.showMaximized();
        QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
        QTRY_VERIFY(window.width() > 500);
        object.setIsFullscreen(true);
        QTRY_VERIFY(object.fullscreen());
        QTRY_COMPARE(window.size(), window.screen()->size());
        object.setIsFullscreen(false);
        QTRY_VERIFY(!object.fullscreen());
        QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
        QTRY_VERIFY(window.size() != window.screen()->size());
        QTest::qWait(300);

        // Restored; the desktop gives it the whole available area.
        const QRect area = window.screen()->availableGeometry();
        const QRect whole = area.marginsRemoved(frame);
        window.showNormal();
        QTRY_VERIFY(!(window.windowStates() & Qt::WindowMaximized));
        QVERIFY(run({QStringLiteral("windowsize"), QString::number(window.winId()), QString::number(whole.width()),
                     QString::number(whole.height())}));
        QTRY_VERIFY2_WITH_TIMEOUT(window.geometry() == normal,
                                  qPrintable(QStringLiteral("at %1,%2 %3x%4 instead of %5x%6")
                                                 .arg(window.x()).arg(window.y()).arg(window.width())
                                                 .arg(window.height()).arg(normal.width()).arg(normal.height())),
                                  10000);
        QTest::qWait(500);
        QCOMPARE(window.geometry(), normal);
        QCOMPARE(object.currentState(std::nullopt), (SavedWindowState{normal.x(), normal.y(), normal.width(),
                                                                       normal.height(), false}));
        // The user's own size stays.
        QVERIFY(run({QStringLiteral("windowsize"), QString::number(window.winId()), QStringLiteral("600"),
                     QStringLiteral("350")}));
        QTRY_COMPARE(window.size(), QSize(600, 350));
        QTest::qWait(500);
        QCOMPARE(window.size(), QSize(600, 350));
    }

    // A first window under a window manager that draws a title bar: the
    // window with its frame lies inside the screen's available area once
    // the manager has framed it, start after start (the manager maps the
    // window at its first size, larger than the screen with the frame, and
    // the window is fitted when the frame is known). Checked where the X
    // server has the window, not where Qt expects it.
    void firstWindowFitsWithItsFrame()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!testsupport::WindowManager::available() || xdotool.isEmpty())
            QSKIP("needs openbox and xdotool");
        testsupport::WindowManager manager;
        QVERIFY(manager.start());
        // The size of the window where the X server has it (xdotool's
        // position of a framed window counts the frame twice).
        const auto serverSize = [&xdotool](WId id) {
            QProcess probe;
            probe.start(xdotool, {QStringLiteral("getwindowgeometry"), QString::number(id)});
            if (!probe.waitForFinished(10000))
                return QSize();
            static const QRegularExpression pattern(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
            const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(probe.readAllStandardOutput()));
            return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
        };
        for (int start = 0; start < 10; ++start) {
            QQuickWindow window;
            window.setColor(QColor(255, 0, 0));
            // As the program's window starts before the start-up sizes it.
            window.resize(1024, 600);
            PlatformWindow object(&window, QString());
            object.setMinimumSize(QSizeF(360, 640));
            object.setDefaultSize(QSizeF(412, 915));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY_WITH_TIMEOUT(window.frameMargins().top() > 0, 10000);
            const QRect area = window.screen()->availableGeometry();
            QRect outer;
            const auto inside = [&] {
                const QSize size = serverSize(window.winId());
                outer = QRect(window.frameGeometry().topLeft(), size.grownBy(window.frameMargins()));
                return size == window.size() && window.frameMargins().top() > 0 && area.contains(outer);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(inside(), qPrintable(QStringLiteral("start %1: the frame at %2,%3 %4x%5 in %6x%7")
                                                              .arg(start).arg(outer.x()).arg(outer.y()).arg(outer.width())
                                                              .arg(outer.height()).arg(area.width()).arg(area.height())
                                                              + QStringLiteral(", %1x%2 to Qt").arg(window.width()).arg(window.height())),
                                      5000);
            if (start == 0) {
                QImage screen = window.screen()->grabWindow(0).toImage();
                screen.save(QDir(qEnvironmentVariable("SONARELL_BINARY_DIR", QStringLiteral(".")))
                                .filePath(QStringLiteral("window_xcb_first_window_%1x%2.png")
                                              .arg(area.width()).arg(area.height())));
            }
        }
    }

    // A framed window that the desktop sizes past the screen (as a busy
    // desktop does when the fit after the first frame reaches it before
    // the smaller minimum: it keeps the first size) is fitted again: with
    // its frame it comes back inside the screen's available area.
    void windowSizedPastTheScreenComesBack()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!testsupport::WindowManager::available() || xdotool.isEmpty())
            QSKIP("needs openbox and xdotool");
        testsupport::WindowManager manager;
        QVERIFY(manager.start());
        QQuickWindow window;
        window.resize(1024, 600);
        PlatformWindow object(&window, QString());
        object.setMinimumSize(QSizeF(360, 400));
        object.setDefaultSize(QSizeF(412, 915));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(window.frameMargins().top() > 0, 10000);
        const QRect area = window.screen()->availableGeometry();
        const auto inside = [&] {
            return window.frameMargins().top() > 0 && area.contains(window.frameGeometry());
        };
        const auto where = [&] {
            return QStringLiteral("the frame at %1,%2 %3x%4 in %5x%6")
                .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                .arg(area.width()).arg(area.height());
        };
        // As the window manager's first answers can be slow on a busy
        // machine, the first fit is given as long as the frame.
        QTRY_VERIFY2_WITH_TIMEOUT(inside(), qPrintable(where()), 10000);
        // The desktop sizes the window as tall as the screen: with its title
        // bar it no longer fits.
        const QSize past(std::min(area.width(), 412), area.height());
        int tallest = 0;
        QObject::connect(&window, &QWindow::heightChanged, &object, [&tallest](int height) {
            tallest = std::max(tallest, height);
        });
        QProcess resize;
        resize.start(xdotool, {QStringLiteral("windowsize"), QString::number(window.winId()),
                               QString::number(past.width()), QString::number(past.height())});
        QVERIFY(resize.waitForFinished(10000));
        QCOMPARE(resize.exitCode(), 0);
        // It was sized so (the desktop gave it the size), then fitted back.
        QTRY_COMPARE_WITH_TIMEOUT(tallest, past.height(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(inside() && window.height() < past.height(), qPrintable(where()), 10000);
        // And it stays so.
        QTest::qWait(300);
        QVERIFY2(inside(), qPrintable(where()));
    }
};

QTEST_MAIN(TestWindowXcb)
#include "tst_window_xcb.moc"
