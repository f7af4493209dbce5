// "Show in file manager" on a session bus of the test's own: the desktop
// file manager's ShowItems gets the file's address; without a file manager on
// the bus, or when it fails, the folder holding the file is opened instead,
// and the window says that no file manager answered, naming the folder.

#include "app/localization/localization.h"
#include "app/state/tests/private_bus.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/utils/dialogs/dialogs.h"
#include "testing/wait_for.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

// The desktop file manager's interface: records each call, or fails it.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    bool fail = false;
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
        if (fail)
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
    }
};

// Stands in for the desktop's opener of file addresses.
class Opener : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// Stands in for the window's dialogs: records each one and closes it.
class Presenter : public DialogPresenter
{
public:
    QList<QVariantMap> messages;

    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        if (kind == u"message")
            messages << arguments;
        Dialogs::instance().finish(id, {});
    }
    bool closeTop() override { return false; }
};

} // namespace

class TestShowInFileManager : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    Opener m_opener;
    Presenter m_presenter;

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isRunning());
        // Before anything opens the session bus: the application's calls go
        // to the private one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value());
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_opener, "open");
        testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    void showItems_data()
    {
        QTest::addColumn<bool>("present"); // a file manager owns the name
        QTest::addColumn<bool>("fails");   // and answers with an error
        QTest::newRow("file manager present") << true << false;
        QTest::newRow("no file manager") << false << false;
        QTest::newRow("file manager fails") << true << true;
    }
    void showItems()
    {
        QFETCH(bool, present);
        QFETCH(bool, fails);
        m_opener.opened.clear();
        m_presenter.messages.clear();
        FakeFileManager manager;
        manager.fail = fails;
        QDBusConnection connection = m_bus.connect(QStringLiteral("file-manager-%1").arg(QTest::currentDataTag()));
        if (present) {
            QVERIFY(connection.registerObject(kPath, &manager, QDBusConnection::ExportAllSlots));
            QVERIFY(connection.registerService(kService));
        }
        auto release = qScopeGuard([&connection, present] {
            if (present) {
                connection.unregisterService(kService);
                connection.unregisterObject(kPath);
            }
        });

        // A name that must be encoded in the address.
        const QString file = QStringLiteral("/music/My Band/a #1 100%.flac");
        TrackMenuProvider::showInFileManager(file);

        if (present) {
            QTRY_COMPARE(manager.shown.size(), 1);
            QCOMPARE(manager.shown.at(0),
                     QStringList({QStringLiteral("file:///music/My%20Band/a%20%231%20100%25.flac")}));
            QCOMPARE(QUrl(manager.shown.at(0).at(0)).toLocalFile(), file);
            QCOMPARE(manager.startupIds.at(0), QString());
        }
        if (present && !fails) {
            // The reply came back: nothing else is opened.
            QTest::qWait(200);
            QVERIFY(m_opener.opened.isEmpty());
            QVERIFY(m_presenter.messages.isEmpty());
            return;
        }
        QTRY_COMPARE(m_opener.opened.size(), 1);
        QCOMPARE(m_opener.opened.at(0), QUrl::fromLocalFile(QStringLiteral("/music/My Band")));
        QCOMPARE(m_opener.opened.at(0).toLocalFile(), QStringLiteral("/music/My Band"));
        // The window says so, in words, with the folder as plain text.
        QTRY_COMPARE(m_presenter.messages.size(), 1);
        const Localization &texts = Localization::instance();
        QCOMPARE(m_presenter.messages.at(0).value(QStringLiteral("title")).toString(), texts.SHOW_IN_FILE_MANAGER);
        QCOMPARE(m_presenter.messages.at(0).value(QStringLiteral("text")).toString(),
                 texts.NO_FILE_MANAGER + QStringLiteral("\n/music/My Band"));
    }
};

QTEST_MAIN(TestShowInFileManager)
#include "tst_show_in_file_manager.moc"
