/*
 * Checks how libmpv is found, loaded and refused, and how its events reach a callback under both
 * kinds of delivery. The slots share one process and Qt Test runs them in the order they are
 * declared, so each inherits the library path and initialised state left by those before it. The
 * first needs a process in which nothing was searched, the bad-path check needs Vivaplay still
 * uninitialised, and the later ones take the loaded library from MpvApi::current(). Environment,
 * locale and delivery mode are process-wide too, so the slots that change them also put them back.
 */
#include "player/errors.h"
#include "player/native/initializer.h"
#include "player/native/mpv_api.h"
#include "player/native/native_library.h"
#include "player/vivaplay.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <unistd.h>

using namespace player;

// Lets the enum be a column type in deliversEventsBothWays_data and be read back by QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(player::Initializer::Delivery)

namespace {

// Runs fn with the standard output going to a file; returns what was printed
// and keeps fn's exception in error.
template<typename Fn>
QByteArray captureStdout(Fn fn, std::exception_ptr &error)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    // Empties the stdio buffer while it still leads to the real output; otherwise text printed
    // earlier would land in the file and count as fn's.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(file.handle(), STDOUT_FILENO);
    // Catching everything here makes sure the real output is restored below even when fn throws.
    // With no exception, error is left as the caller passed it, so a null pointer means fn
    // succeeded.
    try {
        fn();
    } catch (...) {
        error = std::current_exception();
    }
    // Must come before the descriptor is switched back: text still buffered would otherwise go to
    // the real output and be missing from the result.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its offset with the file, so fn's output has moved it to
    // the end.
    file.seek(0);
    return file.readAll();
}

// Sets an environment variable for one scope and restores it on leaving, also when a failed
// QVERIFY returns early.
struct EnvGuard
{
    QByteArray name;
    QByteArray old;
    // Tells a variable that was unset from one set to an empty value; qgetenv returns an empty
    // array for both.
    bool had;
    // The old value is read in the initialiser list, before the body overwrites it.
    EnvGuard(const char *n, const QByteArray &value) : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, value);
    }
    ~EnvGuard()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

class TestPlayerLoading : public QObject
{
    Q_OBJECT

private slots:
    void readersFailBeforeStartUp()
    {
        // Nothing was searched yet in this process.
        QVERIFY(NativeLibrary::path().isEmpty());
        try {
            MpvApi::current();
            QFAIL("no error");
        } catch (const LibraryError &error) {
            const QString text = QString::fromUtf8(error.what());
            QVERIFY(text.startsWith("Vivaplay.ensureInitialized must be called before using any API from"));
            QVERIFY(text.endsWith(QLatin1Char('.')));
        }
    }

    void brokenEnvironmentVariableFallsBackSilently()
    {
        EnvGuard env("LIBMPV_LIBRARY_PATH", "/nonexistent/libmpv.so.2");
        std::exception_ptr error;
        const QByteArray printed = captureStdout([] { NativeLibrary::ensureInitialized(); }, error);
        QVERIFY(!error);
        QVERIFY(printed.isEmpty());
        QVERIFY2(NativeLibrary::candidates().contains(NativeLibrary::path()), qPrintable(NativeLibrary::path()));
    }

    void environmentVariableIsTriedFirst()
    {
        EnvGuard env("LIBMPV_LIBRARY_PATH", "libmpv.so.2");
        NativeLibrary::ensureInitialized();
        QCOMPARE(NativeLibrary::path(), QStringLiteral("libmpv.so.2"));
    }

    void badExplicitPathFailsWithoutTryingOthers()
    {
        // The earlier slots called only NativeLibrary::ensureInitialized, which does not mark
        // Vivaplay as initialised.
        QVERIFY(!Vivaplay::isInitialized());
        EnvGuard env("LIBMPV_LIBRARY_PATH", "libmpv.so.2"); // loadable, yet not tried
        std::exception_ptr error;
        const QByteArray printed =
            captureStdout([] { Vivaplay::ensureInitialized(QStringLiteral("/nonexistent/libmpv-bad.so")); }, error);
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const LibraryError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("libmpv-bad.so")), e.what());
        }
        QVERIFY(!Vivaplay::isInitialized());
        // The help block, printed once and framed by two lines of 80 hyphens.
        const QByteArray rule(80, '-');
        // The text starts with a line break, so lines[0] is empty and the upper rule is lines[1].
        const QList<QByteArray> lines = printed.split('\n');
        QVERIFY2(lines.size() >= 8, printed.constData());
        QCOMPARE(lines[0], QByteArray());
        QCOMPARE(lines[1], rule);
        QCOMPARE(lines[2], QByteArray("vivaplay: ERROR: Vivaplay.ensureInitialized"));
        QCOMPARE(lines[3], QByteArray("This indicates that one or more required dependencies could not be located."));
        // count() includes overlapping matches: two lines of exactly 80 hyphens give 2, while a
        // line of 81 would count twice by itself.
        QCOMPARE(printed.count(rule), 2);
    }

    void noCandidateLoads()
    {
        // A library that exists but is not libmpv is refused as well.
        try {
            // The C library loads but has no mpv_create, so the error must name that missing
            // symbol.
            MpvApi::load(QStringLiteral("libc.so.6"));
            QFAIL("no error");
        } catch (const LibraryError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("mpv_create")));
        }
    }

    void secondCallAfterSuccessIsIgnored()
    {
        Vivaplay::ensureInitialized(QStringLiteral("libmpv.so.2"));
        QVERIFY(Vivaplay::isInitialized());
        QCOMPARE(NativeLibrary::path(), QStringLiteral("libmpv.so.2"));
        // As a first call this kind of path throws, as the bad-path slot shows; returning quietly
        // with the path unchanged shows that it was not tried.
        Vivaplay::ensureInitialized(QStringLiteral("/nonexistent/other.so")); // ignored
        QCOMPARE(NativeLibrary::path(), QStringLiteral("libmpv.so.2"));
    }

    void localeTrap()
    {
        Vivaplay::ensureInitialized();
        const auto api = MpvApi::current();
        // A German locale (decimal comma), compiled into a private folder.
        QTemporaryDir locales;
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        QVERIFY(localedef.waitForFinished(60000));
        QCOMPARE(localedef.exitCode(), 0);
        // glibc looks for compiled locales in LOCPATH. All three variables must be set before
        // setlocale(LC_ALL, "") reads them; LC_ALL outranks LANG and the single categories.
        EnvGuard locpath("LOCPATH", QFile::encodeName(locales.path()));
        EnvGuard lang("LANG", "de_DE.UTF-8");
        EnvGuard all("LC_ALL", "de_DE.UTF-8");
        QVERIFY(std::setlocale(LC_ALL, ""));
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("de_DE.UTF-8"));
        // libmpv refuses to create a handle unless LC_NUMERIC is "C". Initializer::create succeeds
        // under the same German locale, and LC_NUMERIC is "C" afterwards.
        mpv_handle *refused = api->create();
        QVERIFY(!refused); // the trap is real
        mpv_handle *handle = Initializer::create(api, [](mpv_event *) -> QCoro::Task<> { co_return; },
                                                 {{QStringLiteral("vid"), QStringLiteral("no")},
                                                  {QStringLiteral("ao"), QStringLiteral("null")}});
        QVERIFY(handle);
        QCOMPARE(QByteArray(std::setlocale(LC_NUMERIC, nullptr)), QByteArray("C"));
        // dispose only ends event delivery; the handle stays valid and must still be destroyed, in
        // this order, so that no events are fetched from a destroyed handle.
        Initializer::dispose(handle);
        api->terminate_destroy(handle);
        // The locale belongs to the whole process, so the later slots would otherwise run with the
        // German settings.
        std::setlocale(LC_ALL, "C");
    }

    void refusedOptionFailsFast()
    {
        const auto api = MpvApi::current();
        try {
            // An unknown option makes create throw instead of returning a handle, so there is
            // nothing to destroy here.
            Initializer::create(api, [](mpv_event *) -> QCoro::Task<> { co_return; },
                                {{QStringLiteral("no-such-option-here"), QStringLiteral("1")}});
            QFAIL("no error");
        } catch (const LibraryError &error) {
            QVERIFY(QString::fromUtf8(error.what()).contains(QStringLiteral("no-such-option-here")));
        }
    }

    void deliversEventsBothWays_data()
    {
        QTest::addColumn<Initializer::Delivery>("delivery");
        QTest::newRow("callback") << Initializer::Delivery::callback;
        QTest::newRow("worker") << Initializer::Delivery::worker;
    }
    // Runs the same checks once per delivery mode: events arrive, are handled one at a time, and
    // stop after dispose.
    void deliversEventsBothWays()
    {
        QFETCH(Initializer::Delivery, delivery);
        Initializer::setDelivery(delivery);
        const auto api = MpvApi::current();
        QList<int> ids;
        QStringList observed;
        // Counts the callbacks that have started but not finished. It goes 0, 1, 0 for each event;
        // a second call during the sleep below would make it 2 and set overlapped.
        int running = 0;
        bool overlapped = false;
        // The callback waits a little on some events: the next one must not
        // be fetched (or handled) meanwhile.
        auto callback = [&](mpv_event *event) -> QCoro::Task<> {
            if (++running > 1)
                overlapped = true;
            ids << int(event->event_id);
            if (event->event_id == MPV_EVENT_PROPERTY_CHANGE) {
                auto *property = static_cast<mpv_event_property *>(event->data);
                const QString name = QString::fromUtf8(property->name);
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                observed << name; // still valid: the event was not released yet
            }
            --running;
        };
        mpv_handle *handle = Initializer::create(api, callback,
                                                 {{QStringLiteral("vid"), QStringLiteral("no")},
                                                  {QStringLiteral("ao"), QStringLiteral("null")}});
        QVERIFY(Initializer::isDelivering(handle));
        // libmpv reports an observed property once at the start, so "idle-active" arrives even if
        // it never changes.
        api->observe_property(handle, 1, "idle-active", MPV_FORMAT_FLAG);
        api->observe_property(handle, 2, "volume", MPV_FORMAT_DOUBLE);
        double volume = 40;
        api->set_property_async(handle, 77, "volume", MPV_FORMAT_DOUBLE, &volume);
        // QTRY_VERIFY runs the event loop while it waits, which the callback's sleeps need in
        // order to resume.
        QTRY_VERIFY(ids.contains(MPV_EVENT_SET_PROPERTY_REPLY));
        QTRY_VERIFY(observed.contains(QStringLiteral("idle-active")));
        QTRY_VERIFY(observed.contains(QStringLiteral("volume")));
        QVERIFY(!overlapped);

        Initializer::dispose(handle);
        QVERIFY(!Initializer::isDelivering(handle));
        const qsizetype before = ids.size();
        // While events were delivered, the same request with id 77 produced a reply. Now ids must
        // not grow, although the handle is still alive.
        api->set_property_async(handle, 78, "volume", MPV_FORMAT_DOUBLE, &volume);
        QTest::qWait(100);
        QCOMPARE(ids.size(), before); // nothing after dispose
        api->terminate_destroy(handle);
        // Drops the forced mode, which would otherwise outlast this row.
        Initializer::setDelivery(std::nullopt);
    }

};

QTEST_GUILESS_MAIN(TestPlayerLoading)
#include "tst_player_loading.moc"
