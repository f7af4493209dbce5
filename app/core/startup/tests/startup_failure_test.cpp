// A start-up step that fails: libmpv cannot be loaded. The error view
// replaces the splash view and shows the engine's error, the steps after it
// do not run, and the music library is neither opened nor scanned.

#include "app/core/startup/application.h"
#include "app/ui/sonarell/app_view.h"
#include "player/vivaplay.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

class StartupFailureTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("XDG_MUSIC_DIR", m_dir.filePath(QStringLiteral("music")).toUtf8());
        qputenv("SONARELL_CACHE_DIRECTORY", m_dir.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(m_dir.filePath(QStringLiteral("music")));
    }

    // A window that cannot be built leaves no windowless process behind: the
    // error view comes up in a window of its own.
    void brokenWindowShowsErrorWindow()
    {
        Application application({});
        QVERIFY(!application.createWindow(QUrl(QStringLiteral("qrc:/no/such/Window.qml"))));
        QVERIFY(application.errorWindowShown());
        QQuickWindow *shown = nullptr;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible())
                shown = qobject_cast<QQuickWindow *>(window);
        }
        QVERIFY(shown);
        QVERIFY(shown->property("errorText").toString().contains(QStringLiteral("Window.qml")));
        shown->close();
    }

    void missingLibmpvShowsErrorView()
    {
        Application application({});
        QStringList ran;
        // The engine with a libmpv path that does not exist, as a broken
        // MPV_PATH setting gives it.
        QVERIFY(application.sequence().replace(QStringLiteral("player engine"), []() -> QCoro::Task<> {
            player::Vivaplay::ensureInitialized(QStringLiteral("/nonexistent/libmpv.so.2"));
            co_return;
        }));
        const QStringList names = application.sequence().names();
        const qsizetype failing = names.indexOf(QStringLiteral("player engine"));
        for (qsizetype i = failing + 1; i < names.size(); ++i) {
            const QString name = names[i];
            application.sequence().replace(name, [&ran, name]() -> QCoro::Task<> {
                ran << name;
                co_return;
            });
        }

        QVERIFY(application.createWindow());
        QVERIFY(application.window());
        const bool started = testsupport::waitFor(application.start());
        QVERIFY(!started);
        QCOMPARE(ran, QStringList{});
        QCOMPARE(AppView::instance().view(), AppView::View::Error);
        QVERIFY2(AppView::instance().errorText().contains(QStringLiteral("libmpv")), qPrintable(AppView::instance().errorText()));
        QVERIFY(AppView::instance().stackTrace().contains(QStringLiteral("player engine")));

        // The window shows the error view, with the error's text.
        QVERIFY(application.window()->isVisible());
        auto *loader = application.window()->findChild<QQuickItem *>(QStringLiteral("contentLoader"));
        QVERIFY(loader);
        QTRY_VERIFY(loader->property("item").value<QObject *>());
        auto *shown = application.window()->findChild<QQuickItem *>(QStringLiteral("exceptionText"));
        QVERIFY(shown);
        QCOMPARE(shown->property("text").toString(), AppView::instance().errorText());

        // The library was neither opened nor scanned.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("config/MediaLibrary.DB"))));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("config/Configuration.DB"))));

        // Closing the error view closes the window, storing nothing.
        QVERIFY(programrun::closeProgram());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("config/MediaLibrary.DB"))));
    }
};

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    StartupFailureTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "startup_failure_test.moc"
