// The window's geometry across runs, the close sequence, the window's state
// signals, minimum size and fullscreen, on the offscreen platform.

#include "testing/held_pool.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "window/platform_window.h"
#include "window/saved_window_state.h"
#include "window/window_state.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>

// Drives the window classes through real show, resize, maximise and close calls, then checks the
// geometry, the signals and the JSON text left on disk. Tests mostly build a Run over a state file
// in a fresh temporary directory, act on its window and wait for the result, since platform
// reports and file work arrive through the event loop. Tables of rows cover the pure parts:
// parsing, fitting to screens and falling back to a backup. HOME is changed by two tests, which
// put it back because it is shared by the whole process. The test of the process-wide component
// must stay the last slot, as slots run in order of declaration.
Q_IMPORT_QML_PLUGIN(Sonarell_WindowPlugin)

namespace {

// A file that is missing or cannot be opened reads as empty, so polling tests can call this before
// the first save has happened.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file. The QFile closes on return, which flushes the text before a test reads
// the path again. The directory must already exist, as opening for writing does not create it.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Text that is not a JSON object, including the empty text of a missing file, gives an empty
// object here instead of an error.
QJsonObject fileObject(const QString &path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Goes through the real toJson(), so files prepared by tests have the same members as those the
// window writes.
QByteArray stateText(int x, int y, int width, int height, bool maximized)
{
    return QJsonDocument(SavedWindowState{x, y, width, height, maximized}.toJson()).toJson();
}

// One run of the application's window: a window and its window object over
// the state file at path.
struct Run
{
    // The window is declared first and so is built first; the window object is handed a raw
    // pointer to it.
    explicit Run(const QString &path)
        : window(std::make_unique<QQuickWindow>()),
          object(std::make_unique<PlatformWindow>(window.get(), path))
    {
    }
    // Reverse order of construction: the window object goes while the window it was given still
    // exists.
    ~Run()
    {
        object.reset();
        window.reset();
    }
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<PlatformWindow> object;
};

// The part of the primary screen left for windows, without panels or docks. Expected values are
// computed from it, so rows hold whatever the screen's size is.
QRect availableArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT

private:
    // Valid only between init() and cleanup(). The _data functions run outside that span, with
    // m_dir null, so they must not call this.
    QString statePath() const { return m_dir->filePath(QStringLiteral("WindowState.JSON")); }

    // Owned; made in init() and deleted in cleanup(), which run around each data row as well, so
    // no row sees the file or backup of another.
    QTemporaryDir *m_dir = nullptr;

private slots:
    void initTestCase()
    {
        // Closing the tests' windows must not end the test's event loops.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
    }

    // Deleting the QTemporaryDir also removes the directory with the state file and its backup.
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // Rows for the strictness of fromJson(): the five members must be present with the right JSON
    // type, negative positions are fine and unknown members are ignored. Invalid rows carry a
    // default state only to fill the column.
    void json_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<SavedWindowState>("expected");
        QTest::newRow("complete") << QByteArray(R"({"x":-10,"y":20,"width":800,"height":600,"maximized":true})")
                                  << true << SavedWindowState{-10, 20, 800, 600, true};
        QTest::newRow("extra member") << QByteArray(R"({"x":1,"y":2,"width":3,"height":4,"maximized":false,"z":1})")
                                      << true << SavedWindowState{1, 2, 3, 4, false};
        QTest::newRow("no maximized") << QByteArray(R"({"x":1,"y":2,"width":3,"height":4})") << false
                                      << SavedWindowState{};
        QTest::newRow("no x") << QByteArray(R"({"y":2,"width":3,"height":4,"maximized":false})") << false
                              << SavedWindowState{};
        // Text is not converted to a number, even when it would parse as one.
        QTest::newRow("text width") << QByteArray(R"({"x":1,"y":2,"width":"3","height":4,"maximized":false})")
                                    << false << SavedWindowState{};
        QTest::newRow("fraction") << QByteArray(R"({"x":1.5,"y":2,"width":3,"height":4,"maximized":false})")
                                  << false << SavedWindowState{};
        // 1e12 is a whole number but exceeds the 32-bit int limit of 2147483647, so it must be
        // refused rather than wrapped or clamped.
        QTest::newRow("too large") << QByteArray(R"({"x":1e12,"y":2,"width":3,"height":4,"maximized":false})")
                                   << false << SavedWindowState{};
        QTest::newRow("number flag") << QByteArray(R"({"x":1,"y":2,"width":3,"height":4,"maximized":1})") << false
                                     << SavedWindowState{};
    }

    void json()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(SavedWindowState, expected);
        const QJsonObject object = QJsonDocument::fromJson(text).object();
        // Invalid rows end here: fromJson() reports them by throwing, so there is no state to
        // compare.
        if (!valid) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SavedWindowState::fromJson(object));
            return;
        }
        const SavedWindowState state = SavedWindowState::fromJson(object);
        QCOMPARE(state, expected);
        // Writing a state and reading it back must give an equal state, also for the row whose
        // input had an extra member.
        QCOMPARE(SavedWindowState::fromJson(state.toJson()), state);
    }

    void textEqualityAndHash()
    {
        const SavedWindowState state{1, -2, 300, 400, true};
        QCOMPARE(state.toString(), QStringLiteral("SavedWindowState(x: 1, y: -2, width: 300, height: 400, maximized: true)"));
        // QJsonObject returns its keys sorted, hence the alphabetical list rather than the order
        // of the struct's members.
        QCOMPARE(state.toJson().keys(), (QStringList{"height", "maximized", "width", "x", "y"}));
        SavedWindowState other = state;
        QCOMPARE(qHash(other), qHash(state));
        other.maximized = false;
        QVERIFY(other != state);
        // Stricter than hashing requires, since unequal values may collide in general; it shows
        // that the maximized flag takes part in the hash.
        QVERIFY(qHash(other) != qHash(state));
    }

    // Calls getStoragePath() under two environments in one process, so the path must be worked out
    // anew on a call and not cached. Without HOME the path is empty.
    void storagePathFollowsHome()
    {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/home/someone");
        QCOMPARE(WindowState::getStoragePath(),
                 QStringLiteral("/home/someone/.config/com.brackenfold.sonarell/WindowState.JSON"));
        qunsetenv("HOME");
        QVERIFY(WindowState::getStoragePath().isEmpty());
        qputenv("HOME", home);
    }

    // With no state file, restore() yields no value and leaves both the geometry and the window
    // state as they were set.
    void firstStartKeepsTheWindow()
    {
        Run run(statePath());
        run.window->setGeometry(40, 50, 300, 200);
        QCOMPARE(testsupport::waitFor(run.object->restore()), std::nullopt);
        QCOMPARE(run.window->geometry(), QRect(40, 50, 300, 200));
        QCOMPARE(run.window->windowStates(), Qt::WindowNoState);
    }

    void survivesRestart_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }

    // The inner scope ends the first run completely, so the second can learn the geometry only
    // from the file.
    void survivesRestart()
    {
        QFETCH(bool, maximized);
        const QRect normal(60, 70, 500, 400);
        {
            Run run(statePath());
            run.window->setGeometry(normal);
            run.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
            // The normal geometry is recorded from the window's reports. Waiting for it before
            // maximising makes sure there is a normal rectangle to keep.
            QTRY_COMPARE(run.object->normalGeometry(), std::optional<QRect>(normal));
            if (maximized) {
                run.window->showMaximized();
                QTRY_VERIFY(run.window->windowStates() & Qt::WindowMaximized);
                // If maximising left the geometry unchanged, the check below could not tell the
                // normal size from the maximised one.
                QVERIFY(run.window->geometry() != normal);
            }
            testsupport::waitFor(run.object->save());
        }
        // The normal geometry is kept, never the maximised size.
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath())),
                 (SavedWindowState{normal.x(), normal.y(), normal.width(), normal.height(), maximized}));

        Run next(statePath());
        // Restored before show(), so that the window first appears with the saved geometry and
        // state.
        const std::optional<SavedWindowState> restored = testsupport::waitFor(next.object->restore());
        QVERIFY(restored);
        next.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(next.window.get()));
        QCOMPARE(bool(next.window->windowStates() & Qt::WindowMaximized), maximized);
        if (maximized) {
            // Waits until the maximised size is in effect; otherwise the last comparison could
            // pass on the normal geometry before showNormal() had done its work.
            QTRY_VERIFY(next.window->geometry() != normal);
            next.window->showNormal();
        }
        QTRY_COMPARE(next.window->geometry(), normal);
    }

    // Saving on change: a resize, a maximisation and a return to the normal
    // state each reach the file soon after, without save() (a crash keeps
    // them); the file never holds the maximised size.
    void changesAreStoredWithoutAClose()
    {
        const QRect first(60, 70, 500, 400);
        const QRect second(60, 70, 640, 420);
        Run run(statePath());
        run.object->setSavingOnChange(true);
        run.window->setGeometry(first);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        // Gives no value while the file is missing or holds no object, so the waits below keep
        // polling. An object is parsed strictly, and one lacking a member would throw out of the
        // test.
        const auto stored = [this] {
            const QJsonObject object = fileObject(statePath());
            return object.isEmpty() ? std::optional<SavedWindowState>() : SavedWindowState::fromJson(object);
        };
        // The first geometry must be known before the resize, so that what is stored next comes
        // from the change.
        QTRY_COMPARE(run.object->normalGeometry(), std::optional<QRect>(first));
        run.window->resize(second.size());
        // Only the size changed: 500x400 became 640x420 while the position stayed at 60,70.
        QTRY_COMPARE(stored(), std::optional<SavedWindowState>(SavedWindowState{60, 70, 640, 420, false}));
        run.window->showMaximized();
        QTRY_VERIFY(run.window->windowStates() & Qt::WindowMaximized);
        // The flag turns true while the rectangle stays 640x420, which is how the file shows the
        // state without taking over the maximised size.
        QTRY_COMPARE(stored(), std::optional<SavedWindowState>(SavedWindowState{60, 70, 640, 420, true}));
        run.window->showNormal();
        // The same value as after the resize. Having waited for the maximised state in between
        // proves that this is a new write.
        QTRY_COMPARE(stored(), std::optional<SavedWindowState>(SavedWindowState{60, 70, 640, 420, false}));
    }

    // The window's state object may go (the window closes, a test ends) while
    // a save or restore it began is still reading or writing the file.
    void destroyedWhileSavingLetsTheFileWorkFinish()
    {
        // The file's state differs from the window's geometry in each number, so a wrong write or
        // a wrong restore would show.
        writeFile(statePath(), stateText(10, 20, 300, 200, false));
        QQuickWindow window;
        window.setGeometry(60, 70, 500, 400);
        // The file work waits in the pool until the owner is gone.
        testsupport::HeldPool pool;
        // Overwritten once destroyed, as freed memory may be reused at once.
        alignas(WindowState) std::byte buffer[sizeof(WindowState)];
        auto *state = new (buffer) WindowState(&window, statePath());
        // Both tasks start on the call and wait for file work that the held pool does not run yet,
        // so both are unfinished when the owner is destroyed.
        QCoro::Task<> save = state->save();
        QCoro::Task<std::optional<SavedWindowState>> restore = state->restore();
        // Placement new has no matching delete, so the destructor is called by hand. A member read
        // after this point would find the 0xa5 filling instead of its old value.
        state->~WindowState();
        std::memset(buffer, 0xa5, sizeof buffer);
        // Must come before the waits below: the file work they depend on cannot run while the pool
        // is held.
        pool.release();

        // The two tasks end differently without their owner: save() throws, while restore() still
        // returns what it read from the file.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(save));
        QCOMPARE(testsupport::waitFor(restore), (SavedWindowState{10, 20, 300, 200, false}));
        // Nothing was applied to the window, nothing written over the file.
        QCOMPARE(window.geometry(), QRect(60, 70, 500, 400));
        QCOMPARE(fileObject(statePath()), (SavedWindowState{10, 20, 300, 200, false}.toJson()));
    }

    // Rows are built from the real screen area, because restore() looks up the screens itself. A
    // window out of sight is centred with its size kept, and one too large is cut down first.
    void offScreenGeometryIsMovedOntoThePrimaryScreen_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        const QRect area = availableArea();
        QRect centred(0, 0, 400, 300);
        centred.moveCenter(area.center());
        QTest::newRow("far right") << QRect(area.right() + 500, 10, 400, 300) << centred;
        QTest::newRow("far above") << QRect(10, -2000, 400, 300) << centred;
        // A rectangle of the area's own size, centred on it, is the area itself: an oversized
        // window ends up filling the available space.
        QRect shrunk(QPoint(), area.size());
        shrunk.moveCenter(area.center());
        QTest::newRow("larger than the screen") << QRect(-5000, -5000, area.width() * 2, area.height() * 2) << shrunk;
        // right() is the last column inside the area, so starting 100 before it leaves 101 columns
        // in view. That is enough to keep the position, though the rest hangs off the edge.
        QTest::newRow("partly visible stays") << QRect(area.right() - 100, 10, 400, 300)
                                              << QRect(area.right() - 100, 10, 400, 300);
    }

    void offScreenGeometryIsMovedOntoThePrimaryScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        writeFile(statePath(), stateText(saved.x(), saved.y(), saved.width(), saved.height(), false));
        Run run(statePath());
        testsupport::waitFor(run.object->restore());
        QCOMPARE(run.window->geometry(), expected);
    }

    // Rows for the calculation alone, with made-up screens. The first screen in the list is the
    // primary one, to which a window out of view is moved.
    void fitToScreens_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");
        const QRect primary(0, 0, 1920, 1040);
        const QRect right(1920, 0, 1280, 1024);
        QTest::newRow("on the primary") << QRect(100, 100, 800, 600) << QList<QRect>{primary, right}
                                        << QRect(100, 100, 800, 600);
        QTest::newRow("on the second") << QRect(2000, 100, 800, 600) << QList<QRect>{primary, right}
                                       << QRect(2000, 100, 800, 600);
        // The centre of 1920x1040 is 959,519 in whole pixels. An 800x600 rectangle reaches 399 and
        // 299 back from its centre, giving 959 - 399 = 560 and 519 - 299 = 220.
        QTest::newRow("second unplugged") << QRect(2000, 100, 800, 600) << QList<QRect>{primary}
                                          << QRect(560, 220, 800, 600);
        // From x = 1900 only 20 columns lie on a screen 1920 wide. That counts as out of view, so
        // the window is centred as if it were not on the screen.
        QTest::newRow("a sliver is not enough") << QRect(1900, 100, 800, 600) << QList<QRect>{primary}
                                                << QRect(560, 220, 800, 600);
        // With no screen to fit to, the geometry comes back unchanged.
        QTest::newRow("no screens") << QRect(5000, 5000, 800, 600) << QList<QRect>{}
                                    << QRect(5000, 5000, 800, 600);
        // Both sides exceed the screen, so 1600x1000 becomes 1024x600, which then fits only at the
        // origin.
        QTest::newRow("shrunk to a small primary") << QRect(3000, 0, 1600, 1000)
                                                   << QList<QRect>{QRect(0, 0, 1024, 600)} << QRect(0, 0, 1024, 600);
    }

    void fitToScreens()
    {
        QFETCH(QRect, geometry);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        QCOMPARE(WindowState::fitToScreens(geometry, screens), expected);
    }

    // Each damaged main file must lead to the backup as a whole; members that could still be read,
    // such as x and y in the partial rows, are not mixed in. Without a usable backup there is no
    // value.
    void damagedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<std::optional<SavedWindowState>>("expected");
        const QByteArray good = stateText(11, 12, 413, 314, true);
        const std::optional<SavedWindowState> fromBackup = SavedWindowState{11, 12, 413, 314, true};
        QTest::newRow("garbage, good backup") << QByteArray("\x01<garbage") << good << fromBackup;
        QTest::newRow("cut short, good backup") << QByteArray("{\"x\":1,\"y\":2,\"wid") << good << fromBackup;
        QTest::newRow("partial, good backup") << QByteArray(R"({"x":1,"y":2})") << good << fromBackup;
        // Valid JSON, but not an object, so it counts as damaged too.
        QTest::newRow("a list, good backup") << QByteArray("[1,2,3,4,true]") << good << fromBackup;
        QTest::newRow("partial, no backup") << QByteArray(R"({"x":1,"y":2})") << QByteArray() << std::optional<SavedWindowState>();
        QTest::newRow("garbage, garbage backup") << QByteArray("nope") << QByteArray("nope either")
                                                 << std::optional<SavedWindowState>();
        QTest::newRow("empty file") << QByteArray("") << QByteArray() << std::optional<SavedWindowState>();
    }

    void damagedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, backup);
        QFETCH(std::optional<SavedWindowState>, expected);
        writeFile(statePath(), file);
        // An empty backup column means that no backup file is written.
        if (!backup.isEmpty())
            writeFile(statePath() + QStringLiteral(".bak"), backup);
        Run run(statePath());
        // The geometry that must survive when neither file can be used; it differs from the
        // backup's 11,12 413x314.
        run.window->setGeometry(30, 40, 200, 100);
        QCOMPARE(testsupport::waitFor(run.object->restore()), expected);
        // Compared before show(): restore() sets the normal rectangle even for a state saved as
        // maximised, and the maximised state is checked once the window is shown.
        QCOMPARE(run.window->geometry(), expected ? expected->rect() : QRect(30, 40, 200, 100));
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        QCOMPARE(bool(run.window->windowStates() & Qt::WindowMaximized), expected && expected->maximized);
    }

    // The geometry is saved before or despite the handler's refusal, so a window that stays open
    // has its current state on disk. An ordinary close passes force as false.
    void refusedCloseKeepsTheWindowYetSavesTheGeometry()
    {
        writeFile(statePath(), stateText(1, 2, 300, 200, true));
        Run run(statePath());
        QList<bool> asked;
        run.object->setWindowCloseHandler([&asked](bool force) -> QCoro::Task<bool> {
            asked.append(force);
            co_return false;
        });
        run.window->setGeometry(80, 90, 420, 310);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));

        // close() returns false because the close event is held back: the handler is a coroutine
        // and its answer comes later through the event loop.
        QVERIFY(!run.window->close());
        QTRY_COMPARE(asked, QList<bool>{false});
        // Leaves time for a wrongly accepted close to take effect before the window is checked.
        QTest::qWait(50);
        QVERIFY(run.window->isVisible());
        QVERIFY(!run.object->isDestroyed());
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath())), (SavedWindowState{80, 90, 420, 310, false}));
        // The previous state became the backup.
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath() + QStringLiteral(".bak"))),
                 (SavedWindowState{1, 2, 300, 200, true}));

        // Every refused close asks again: the handler, not this component,
        // keeps close flows apart.
        QVERIFY(!run.window->close());
        QTRY_COMPARE(asked, (QList<bool>{false, false}));
        QVERIFY(run.window->isVisible());
    }

    void acceptedCloseDestroysTheWindow_data()
    {
        QTest::addColumn<bool>("withHandler");
        QTest::newRow("handler answers true") << true;
        QTest::newRow("no handler") << false;
    }

    // A missing handler counts as consent. The result of close() is not checked here, as the
    // window goes only after the close sequence has run.
    void acceptedCloseDestroysTheWindow()
    {
        QFETCH(bool, withHandler);
        Run run(statePath());
        int asked = 0;
        if (withHandler) {
            run.object->setWindowCloseHandler([&asked](bool) -> QCoro::Task<bool> {
                ++asked;
                co_return true;
            });
        }
        run.window->setGeometry(10, 20, 330, 220);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        run.window->close();
        QTRY_VERIFY(!run.window->isVisible());
        QVERIFY(run.object->isDestroyed());
        QCOMPARE(asked, withHandler ? 1 : 0);
        // Read without waiting, so the save must be complete by the time the window is hidden.
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath())), (SavedWindowState{10, 20, 330, 220, false}));
    }

    // The handler returns the flag it was given, so the window can close only if
    // requestClose(true) passes the flag through unchanged.
    void forcedClose()
    {
        Run run(statePath());
        QList<bool> asked;
        run.object->setWindowCloseHandler([&asked](bool force) -> QCoro::Task<bool> {
            asked.append(force);
            co_return force;
        });
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        testsupport::waitFor(run.object->requestClose(true));
        QCOMPARE(asked, QList<bool>{true});
        QTRY_VERIFY(!run.window->isVisible());
    }

    void closeWithoutStorageStillCloses()
    {
        // The braces matter: with QString() in their place the line would declare a function named
        // run instead of a variable.
        Run run(QString{});
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        // Called directly, save() passes the failure to its caller; during a close the same
        // failure is only logged and the window still goes.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, testsupport::waitFor(run.object->save()));
        // Must be set before the close. It also acts as a check, since the test fails if the
        // warning does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("PlatformWindow.close: save: .*no storage path"));
        run.window->close();
        QTRY_VERIFY(!run.window->isVisible());
    }

    void positionStaysWhenThePlatformCannotPlaceWindows()
    {
        writeFile(statePath(), stateText(123, 234, 300, 200, false));
        Run run(statePath());
        // Set before restore() and save(), both of which depend on it: the size is still applied
        // and stored, but the window's reported position is not taken as real.
        run.object->setPositionsKnown(false);
        QCOMPARE(testsupport::waitFor(run.object->restore()), (SavedWindowState{123, 234, 300, 200, false}));
        QCOMPARE(run.window->size(), QSize(300, 200));
        run.window->setGeometry(5, 6, 410, 320);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        testsupport::waitFor(run.object->save());
        // The saved position 123,234 is carried over although the window reported 5,6, while the
        // new size 410x320 replaces 300x200.
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath())), (SavedWindowState{123, 234, 410, 320, false}));
    }

    // Records the signals as text in one list, so their order across different signals can be
    // compared. A bool is written as 1 or 0.
    void stateSignalsInOrder()
    {
        Run run(statePath());
        run.window->setGeometry(10, 10, 300, 200);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        QStringList events;
        connect(run.object.get(), &PlatformWindow::minimizedChanged, this,
                [&events](bool value) { events << QStringLiteral("minimized %1").arg(value); });
        connect(run.object.get(), &PlatformWindow::maximizedChanged, this,
                [&events](bool value) { events << QStringLiteral("maximized %1").arg(value); });
        connect(run.object.get(), &PlatformWindow::fullscreenChanged, this,
                [&events](bool value) { events << QStringLiteral("fullscreen %1").arg(value); });
        connect(run.object.get(), &PlatformWindow::positionChanged, this, [&events](const QPointF &point) {
            events << QStringLiteral("position %1,%2").arg(point.x()).arg(point.y());
        });
        connect(run.object.get(), &PlatformWindow::rectChanged, this, [&events](const QRectF &rect) {
            events << QStringLiteral("rect %1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
        });

        run.window->showMaximized();
        QTRY_VERIFY(events.contains(QStringLiteral("maximized 1")));
        // Takes three entries from the first "minimized 0" on, because position and rect events
        // may stand around them. One state change reports the three flags together, in this order,
        // including those that stay false.
        QCOMPARE(events.mid(events.indexOf(QStringLiteral("minimized 0")), 3),
                 (QStringList{"minimized 0", "maximized 1", "fullscreen 0"}));
        run.window->showNormal();
        QTRY_VERIFY(events.contains(QStringLiteral("maximized 0")));
        // Both this wait and the pause after it are needed before the list is cleared, or late
        // reports of the return to normal would be counted with the move.
        QTRY_COMPARE(run.window->geometry(), QRect(10, 10, 300, 200));
        QTest::qWait(50); // the platform's own reports of the changes above

        events.clear();
        run.window->setPosition(70, 80);
        QTRY_VERIFY(!events.isEmpty());
        // Time for surplus events to arrive, as the comparison demands exactly one position and
        // one rect event for a move.
        QTest::qWait(50);
        QCOMPARE(events, (QStringList{"position 70,80", "rect 70,80 300x200"}));
    }

    // The request is kept as given while the window gets a reduced value, bounded side by side: an
    // available size of 800x800 would turn 1024x600 into 800x600. A later, smaller request
    // replaces it in full.
    void minimumSizeShrinksToASmallerScreen()
    {
        Run run(statePath());
        run.object->setMinimumSize(QSizeF(1024.0, 600.0));
        QCOMPARE(run.object->requestedMinimumSize(), QSizeF(1024.0, 600.0));
        const QSize available = run.window->screen()->availableSize();
        QCOMPARE(run.window->minimumSize(), QSize(1024, 600).boundedTo(available));
        run.object->setMinimumSize(QSizeF(200.0, 100.0));
        QCOMPARE(run.window->minimumSize(), QSize(200, 100));
    }

    void fullscreenReturnsToTheEarlierState()
    {
        Run run(statePath());
        run.window->setGeometry(20, 30, 300, 200);
        run.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(run.window.get()));
        run.window->showMaximized();
        QTRY_VERIFY(run.window->windowStates() & Qt::WindowMaximized);

        // The window is maximised at this point, and that is the state to be remembered while
        // fullscreen lasts.
        run.object->setIsFullscreen(true);
        QTRY_VERIFY(run.object->fullscreen());
        testsupport::waitFor(run.object->save());
        // Saved as the maximised window it will be again.
        QCOMPARE(SavedWindowState::fromJson(fileObject(statePath())), (SavedWindowState{20, 30, 300, 200, true}));

        run.object->setIsFullscreen(false);
        QTRY_VERIFY(!run.object->fullscreen());
        // Checked without a wait: once fullscreen is reported as over, the maximised state must
        // already be back.
        QVERIFY(run.window->windowStates() & Qt::WindowMaximized);
    }

    void argumentsOfALaterLaunch()
    {
        Run run(statePath());
        // Arguments that come before the handler wait for it.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("no handler yet; keeping .*/music/a.mp3"));
        run.object->deliverArguments({QStringLiteral("/music/a.mp3")});

        QList<QStringList> received;
        run.object->setSingleInstanceArgumentsHandler([&received](QStringList arguments) -> QCoro::Task<> {
            received.append(arguments);
            co_return;
        });
        // The kept arguments are handed over through the event loop after the handler is set, so
        // their arrival is waited for.
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received[0], QStringList{"/music/a.mp3"});
        run.object->deliverArguments({QStringLiteral("/music/b.mp3"), QStringLiteral("--x")});
        // A launch without arguments still reaches the handler, as an empty list. With the two
        // deliveries before it this makes three, in the order they were sent.
        run.object->deliverArguments({});
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received[1], (QStringList{"/music/b.mp3", "--x"}));
        QCOMPARE(received[2], QStringList{});
    }

    // Last: the process-wide component can be made once only.
    void framewrightOnce()
    {
        const QByteArray home = qgetenv("HOME");
        // Must come before the path is asked for and the component is made, so that both use the
        // test's directory instead of the user's own settings.
        qputenv("HOME", m_dir->path().toUtf8());
        const QString path = WindowState::getStoragePath();
        // The settings directories below the new HOME do not exist yet, and writeFile() does not
        // create them.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        writeFile(path, stateText(33, 44, 355, 266, false));

        // Before initialisation instance() is null, yet self() can already be used and gives the
        // resting values: no caption height and not fullscreen.
        QVERIFY(!Framewright::instance());
        QCOMPARE(Framewright::self().captionHeight(), 0);
        QVERIFY(!Framewright::self().fullscreen());
        QQuickWindow window;
        // The task ends after the saved geometry has been applied, so the window can be checked
        // right away.
        testsupport::waitFor(Framewright::ensureInitialized(&window));
        QVERIFY(Framewright::instance());
        QCOMPARE(Framewright::instance()->window(), &window);
        QCOMPARE(window.geometry(), QRect(33, 44, 355, 266));

        QQuickWindow other;
        // A second call with another window completes without error but changes nothing: the first
        // window stays the component's window.
        testsupport::waitFor(Framewright::ensureInitialized(&other));
        QCOMPARE(Framewright::instance()->window(), &window);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QML reads and calls the singleton.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The import resolves to the plugin linked in at the top of this source. The two
        // properties are bindings, so they follow the singleton's change signals without further
        // calls.
        component.setData("import QtQml\nimport Sonarell.Window\nQtObject {\n"
                          "    property int caption: Framewright.captionHeight\n"
                          "    property bool fullscreen: Framewright.fullscreen\n"
                          "    function enterFullscreen() { Framewright.setIsFullscreen(true) }\n}\n",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(item->property("caption").toInt(), 0);
        QCOMPARE(item->property("fullscreen").toBool(), false);
        // Connected before the change, so that its signal is counted.
        QSignalSpy changed(&Framewright::self(), &Framewright::fullscreenChanged);
        QMetaObject::invokeMethod(item.get(), "enterFullscreen");
        QTRY_VERIFY(Framewright::self().fullscreen());
        QVERIFY(changed.count() >= 1);
        // The QML property turns true only if the binding is evaluated again, which takes the
        // change signal and not just a new value in C++.
        QTRY_COMPARE(item->property("fullscreen").toBool(), true);
        qputenv("HOME", home);
    }
};

// QTEST_MAIN creates the application object and runs the slots. The include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_MAIN(TestWindowState)
#include "tst_window_state.moc"
