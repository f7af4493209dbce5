// The update check against a local fake release service with a real
// settings store: what the automatic and the explicit check show, what
// Cancel and OK store (read back from a fresh store), the setting that turns
// the automatic check off, and the release notes made safe to show.

#include "app/api/tests/fakes.h"
#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/ui/update/update_notifier.h"
#include "app/utils/window/link_opener.h"
#include "testing/wait_for.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;
using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;

class UpdateNotifierTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Configuration> m_store;
    std::unique_ptr<HttpServer> m_server;
    QString m_tag;
    // What the user answers the dialog; how often it was shown.
    std::optional<bool> m_answer;
    int m_shown = 0;
    QStringList m_messages;
    QList<QUrl> m_opened;

    UpdateNotifier::Options options()
    {
        UpdateNotifier::Options options;
        options.releaseServiceUrl = m_server->url(QStringLiteral("/"));
        options.downloadsUrl = QUrl(QStringLiteral("https://downloads.example.org/sonarell"));
        options.version = QStringLiteral("v0.3.22");
        options.network = &m_network;
        options.configuration = m_store.get();
        options.showUpdate = [this]() -> QCoro::Task<std::optional<bool>> {
            ++m_shown;
            co_return m_answer;
        };
        options.showMessage = [this](QString, QString text) -> QCoro::Task<> {
            m_messages << text;
            co_return;
        };
        return options;
    }

    QString storedTag() const
    {
        Configuration fresh(m_dir->path());
        testsupport::waitFor(fresh.refresh());
        return fresh.updateCheckVersion();
    }

private slots:
    void initTestCase()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        LinkOpener::instance().setHandler([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_store = std::make_unique<Configuration>(m_dir->path());
        testsupport::waitFor(m_store->refresh());
        m_server = std::make_unique<HttpServer>();
        m_tag = QStringLiteral("v0.4.0");
        m_server->handler = [this](const HttpRequest &) {
            return HttpResponse{200, QJsonDocument(QJsonObject{{"tag_name", m_tag}, {"name", "Spring"}, {"body", "notes"}})
                                         .toJson(QJsonDocument::Compact)};
        };
        m_answer.reset();
        m_shown = 0;
        m_messages.clear();
        m_opened.clear();
        UpdateNotifier::instance().setOptions(options());
    }

    // The version shown everywhere is the one constant, also the setting's
    // default.
    void oneVersion()
    {
        QCOMPARE(UpdateNotifier::buildOptions().version, QStringLiteral("v0.3.22"));
        QCOMPARE(m_store->updateCheckVersion(), UpdateNotifier::buildOptions().version);
    }

    // Cancel stores the tag: the next automatic check stays silent about it,
    // while an explicit check still shows it.
    void cancelStoresTheTag()
    {
        UpdateNotifier &notifier = UpdateNotifier::instance();
        m_answer = false;
        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_shown, 1);
        QVERIFY(notifier.updateAvailable());
        QCOMPARE(notifier.releaseTag(), QStringLiteral("v0.4.0"));
        QCOMPARE(storedTag(), QStringLiteral("v0.4.0"));
        QVERIFY(m_opened.isEmpty());

        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_shown, 1);
        testsupport::waitFor(notifier.check(true));
        QCOMPARE(m_shown, 2);

        // A newer release is offered again.
        m_tag = QStringLiteral("v0.5.0");
        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_shown, 3);
    }

    // OK opens the downloads page and stores nothing; closing the dialog
    // without a choice stores nothing either.
    void okOpensTheDownloadsPage()
    {
        UpdateNotifier &notifier = UpdateNotifier::instance();
        m_answer = true;
        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://downloads.example.org/sonarell"))}));
        QCOMPARE(storedTag(), QStringLiteral("v0.3.22"));

        m_answer.reset();
        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_shown, 2);
        QCOMPARE(storedTag(), QStringLiteral("v0.3.22"));
        QCOMPARE(m_server->requests.size(), 2);
    }

    // Automatic: silent when nothing is newer, or the tag cannot be read.
    // Explicit: "up to date", or that the check failed.
    void whatEachCheckSays_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("explicitMessage");
        QTest::newRow("same") << "v0.3.22" << 200 << "You have the latest version, v0.3.22.";
        QTest::newRow("older") << "v0.3.2" << 200 << "You have the latest version, v0.3.22.";
        QTest::newRow("no v") << "0.4.0" << 200 << "You have the latest version, v0.3.22.";
        QTest::newRow("pre-release") << "v0.4.0-beta" << 200 << "You have the latest version, v0.3.22.";
        QTest::newRow("server error") << "v0.4.0" << 500 << "Could not check for updates. Try again later.";
    }
    void whatEachCheckSays()
    {
        QFETCH(QString, tag);
        QFETCH(int, status);
        QFETCH(QString, explicitMessage);
        m_tag = tag;
        if (status != 200)
            m_server->handler = [status](const HttpRequest &) { return HttpResponse{status, "{}"}; };
        UpdateNotifier &notifier = UpdateNotifier::instance();
        testsupport::waitFor(notifier.check(false));
        QCOMPARE(m_shown, 0);
        QVERIFY(m_messages.isEmpty());
        QVERIFY(!notifier.updateAvailable());
        testsupport::waitFor(notifier.check(true));
        QCOMPARE(m_shown, 0);
        QCOMPARE(m_messages, QStringList{explicitMessage});
        QCOMPARE(storedTag(), QStringLiteral("v0.3.22"));
    }

    // With UPDATE_CHECK_AUTOMATIC off, or no release service, the automatic
    // check asks nothing.
    void automaticCheckCanBeOff()
    {
        UpdateNotifier &notifier = UpdateNotifier::instance();
        QVERIFY(notifier.automatic());
        testsupport::waitFor(notifier.storeAutomatic(false));
        QVERIFY(!notifier.automatic());
        {
            Configuration fresh(m_dir->path());
            testsupport::waitFor(fresh.refresh());
            QVERIFY(!fresh.updateCheckAutomatic());
        }
        notifier.startAutomaticCheck();
        QVERIFY(!notifier.checking());
        QTest::qWait(200);
        QVERIFY(m_server->requests.isEmpty());

        UpdateNotifier::Options off = options();
        off.releaseServiceUrl = QUrl();
        notifier.setOptions(off);
        QVERIFY(!notifier.enabled());
        testsupport::waitFor(notifier.check(true));
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(m_messages.isEmpty());
    }

    // Raw HTML in the notes is text, pictures are left out, links stay.
    void notesAreSafe()
    {
        const QString html = UpdateNotifier::notesToRichText(
            QStringLiteral("**Bold** <b>raw</b> <img src=http://127.0.0.1:9/x>\n\n"
                           "![picture](http://127.0.0.1:9/y)\n\n[site](https://example.org/a) [local](file:///etc/passwd)"));
        QVERIFY2(html.contains(QStringLiteral("&lt;b&gt;raw&lt;/b&gt;")), qPrintable(html));
        QVERIFY(!html.contains(QStringLiteral("<img"), Qt::CaseInsensitive));
        QVERIFY(!html.contains(QStringLiteral("127.0.0.1:9/y")));
        QVERIFY(html.contains(QStringLiteral("picture")));
        QVERIFY(html.contains(QStringLiteral("href=\"https://example.org/a\"")));
        QVERIFY(html.contains(QStringLiteral("font-weight")));
    }

    // Only https links of the notes open.
    void onlyHttpsLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/notes" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("http") << "http://example.org/" << false;
        QTest::newRow("custom handler") << "steam://run/1" << false;
        QTest::newRow("relative") << "notes.html" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void onlyHttpsLinksOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QCOMPARE(UpdateNotifier::instance().openLink(link), opens);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
    }
};

QTEST_MAIN(UpdateNotifierTest)
#include "tst_update_notifier.moc"
