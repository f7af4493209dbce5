// Linking a Last.fm account through the desktop flow against a local fake
// Last.fm: a token, the approval in the browser (an opener spy), then the
// session asked for until it is approved. Every way it ends closes the wait
// and leaves the stored session (read back from a fresh store) as it should.

#include "app/api/lastfm_client.h"
#include "app/api/tests/fakes.h"
#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/ui/settings/lastfm_link.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/link_opener.h"
#include "platform/async.h"
#include "testing/wait_for.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace std::chrono_literals;
using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;

namespace {

// Records each dialog and answers it on the next turn of the event loop.
class FakePresenter : public DialogPresenter
{
public:
    // Kept in the order the dialogs were asked for, as kind and arguments; init() empties it
    // because the presenter outlives each test.
    QList<QPair<QString, QVariantMap>> opened;
    // Given to every dialog a test opens; it stays an invalid QVariant unless the test sets it, as
    // unlink() does.
    QVariant answer;
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        opened.append({kind, arguments});
        // Finishing from a zero timer lets open() return before the dialog ends. The id and answer
        // are copied into the lambda, so changing the answer later does not affect a dialog
        // already open.
        QTimer::singleShot(0, &Dialogs::instance(), [id, result = answer] { Dialogs::instance().finish(id, result); });
    }
    bool closeTop() override { return false; }
};

HttpResponse json(const QJsonObject &object, int status = 200)
{
    return HttpResponse{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace

// LastfmLink, Dialogs and LinkOpener are singletons that live through the whole run. init()
// therefore rebuilds the folder, store, server and client for each test, and start() points the
// link at the new ones.
class LastfmLinkTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;
    FakePresenter m_presenter;
    // Shared by m_store and the second store that stored() opens. Declared before m_store, so at
    // the end of the run the store is destroyed before its folder is removed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Configuration> m_store;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<api::LastFmClient> m_client;
    QList<QUrl> m_opened;
    // How auth.getSession answers: the n-th request (from 1) gets the
    // session from this one on; 0 never. error: the error code otherwise.
    int m_approvedFrom = 0;
    // With 14 the link keeps asking; the rows with 15 and 4 end the wait with that error in the
    // message.
    int m_error = 14;
    int m_sessionRequests = 0;

    // Makes a client without a session and hands it to the link. Needs m_server and m_store to
    // exist already. Requests go to the fake server, while the approval page keeps its public
    // address, which only reaches the opener spy.
    void start(bool configured = true)
    {
        m_client = std::make_unique<api::LastFmClient>(
            &m_network,
            api::LastFmClient::Options{configured ? QStringLiteral("the-key") : QString(), QStringLiteral("the-secret"),
                                       m_server->url(QStringLiteral("/2.0/")),
                                       QUrl(QStringLiteral("https://www.last.fm/api/auth/"))});
        // The client is passed as a lambda reading m_client, so the link gets whichever client is
        // current when it asks, not a pointer to one that start() has since replaced.
        LastfmLink::instance().setDependencies(
            {[this] { return m_client.get(); }, m_store.get(), 20ms, 2000ms});
    }

    // Opens a second Configuration on the same folder, so a session that m_store holds only in
    // memory would not show up here.
    LastfmSession stored() const
    {
        Configuration fresh(m_dir->path());
        testsupport::waitFor(fresh.refresh());
        return fresh.lastfmSession();
    }

    // Leaves out other kinds such as confirmations, so an empty list means that the user was told
    // nothing.
    QStringList messages() const
    {
        QStringList texts;
        for (const auto &dialog : m_presenter.opened) {
            if (dialog.first == QLatin1String("message"))
                texts << dialog.second.value(QStringLiteral("text")).toString();
        }
        return texts;
    }

    // Puts bob in both the store and the client. Call it after start(), which would otherwise
    // replace the client with one that has no session.
    void storePrevious()
    {
        ConfigurationChanges changes;
        changes.lastfmSession = LastfmSession{QStringLiteral("bob"), QStringLiteral("key-of-bob")};
        // The write has to finish first, because the client's session is read back from m_store on
        // the next line.
        testsupport::waitFor(m_store->set(std::move(changes)));
        m_client->setSession(m_store->lastfmSession());
    }

private slots:
    void initTestCase()
    {
        // The expected dialog texts below are written in the fallback language.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
        // Returning true reports the page as opened, without any browser starting.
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
        m_approvedFrom = 0;
        m_error = 14;
        m_sessionRequests = 0;
        // The members are read at each request, so a test can change the answer while the link is
        // already waiting.
        m_server->handler = [this](const HttpRequest &request) {
            const QMap<QString, QString> form = request.form();
            const QString method = form.value(QStringLiteral("method"));
            if (method == u"auth.getToken")
                return json({{"token", "token-1"}});
            // A session request with any token but the one handed out falls through to error 6 and
            // is not counted.
            if (method == u"auth.getSession" && form.value(QStringLiteral("token")) == u"token-1") {
                ++m_sessionRequests;
                // The count is raised before this check: with m_approvedFrom = 3, requests 1 and 2
                // get m_error and request 3 gets the session. With 0 the first condition fails
                // every time.
                if (m_approvedFrom > 0 && m_sessionRequests >= m_approvedFrom)
                    return json({{"session", QJsonObject{{"name", "alice"}, {"key", "key-of-alice"}, {"subscriber", 0}}}});
                return json({{"error", m_error}, {"message", "not this time"}}, 403);
            }
            return json({{"error", 6}, {"message", "unexpected"}}, 400);
        };
        m_presenter.opened.clear();
        m_presenter.answer = QVariant();
        m_opened.clear();
        start();
    }

    // Approved after two refusals: stored, held by the client, the page
    // opened once with the token, the wait over.
    void approvedAfterTwoPolls()
    {
        m_approvedFrom = 3;
        LastfmLink &link = LastfmLink::instance();
        QSignalSpy linking(&link, &LastfmLink::linkingChanged);
        QVERIFY(!link.linked());
        QVERIFY(testsupport::waitFor(link.link()));
        QCOMPARE(m_sessionRequests, 3);
        QCOMPARE(m_opened.size(), 1);
        const QUrlQuery query(m_opened[0]);
        QCOMPARE(m_opened[0].host(), QStringLiteral("www.last.fm"));
        QCOMPARE(query.queryItemValue(QStringLiteral("token")), QStringLiteral("token-1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("api_key")), QStringLiteral("the-key"));
        QCOMPARE(stored(), (LastfmSession{QStringLiteral("alice"), QStringLiteral("key-of-alice")}));
        QVERIFY(link.linked());
        QCOMPARE(link.userName(), QStringLiteral("alice"));
        QVERIFY(m_client->hasSession());
        QVERIFY(!link.linking());
        // One change when the wait begins and one when it ends.
        QCOMPARE(linking.count(), 2);
        QVERIFY(messages().isEmpty());
    }

    // Refused, timed out or never configured: the wait ends, a message says
    // why, and the session stays what it was, stored and held.
    void failuresEndTheWait_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("configured");
        QTest::addColumn<QString>("message");
        QTest::newRow("token expired") << 15 << true << "Your account was not linked: Last.fm: auth.getSession: error 15: not this time";
        QTest::newRow("invalid token") << 4 << true << "Your account was not linked: Last.fm: auth.getSession: error 4: not this time";
        // The text speaks of 5 minutes although start() passes the link no duration above 2000 ms.
        QTest::newRow("never approved") << 14 << true
                                        << "Your account was not linked: the approval did not arrive within 5 minutes.";
        // The error code plays no part in this row, since no request is ever sent.
        QTest::newRow("no key") << 14 << false
                                << "This build of Sonarell has no Last.fm service: it cannot connect to Last.fm or scrobble.";
    }
    void failuresEndTheWait()
    {
        QFETCH(int, error);
        QFETCH(bool, configured);
        QFETCH(QString, message);
        m_error = error;
        // Replaces the client made by init(); for the "no key" row the new one has an empty API
        // key.
        start(configured);
        storePrevious();
        LastfmLink &link = LastfmLink::instance();
        QVERIFY(!testsupport::waitFor(link.link()));
        QVERIFY(!link.linking());
        // Comparing the whole list also proves that the failure is reported once, not once per
        // refused request.
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(stored(), (LastfmSession{QStringLiteral("bob"), QStringLiteral("key-of-bob")}));
        QCOMPARE(m_client->session(), std::optional(LastfmSession{QStringLiteral("bob"), QStringLiteral("key-of-bob")}));
        QCOMPARE(link.userName(), QStringLiteral("bob"));
        if (!configured)
            QVERIFY(m_server->requests.isEmpty());
    }

    // Cancel closes the wait at once; nothing is stored, even when the
    // approval arrives afterwards.
    void cancelStopsTheWait()
    {
        LastfmLink &link = LastfmLink::instance();
        bool result = true;
        bool ended = false;
        // The references are parameters rather than captures: parameters are kept in the
        // coroutine's frame, while captures belong to the temporary lambda, which is gone after
        // this statement although the coroutine is still suspended.
        platform::runDetached([](LastfmLink &link, bool &result, bool &ended) -> QCoro::Task<> {
            result = co_await link.link();
            ended = true;
        }(link, result, ended));
        // Waits for a first session request, so that the cancel lands during the polling and not
        // while the token is being fetched.
        QTRY_VERIFY(m_sessionRequests >= 1);
        QVERIFY(link.linking());
        // Set before the cancel, so any later session request would be approved; an empty store at
        // the end shows that no such approval was taken.
        m_approvedFrom = 1;
        link.cancel();
        QVERIFY(!link.linking());
        // linking() turns false inside cancel(), but the awaiting coroutine may need further turns
        // of the event loop to finish.
        QTRY_VERIFY(ended);
        QVERIFY(!result);
        QVERIFY(messages().isEmpty());
        QCOMPARE(stored(), LastfmSession{});
        QVERIFY(!m_client->hasSession());
        QVERIFY(!link.linked());
    }

    // Unlink after the confirmation stores the empty session; a declined
    // confirmation changes nothing.
    void unlink_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void unlink()
    {
        QFETCH(bool, confirmed);
        storePrevious();
        m_presenter.answer = confirmed;
        LastfmLink &link = LastfmLink::instance();
        QVERIFY(link.linked());
        // The result is the user's answer: true once unlinked, false when declined.
        QCOMPARE(testsupport::waitFor(link.unlink()), confirmed);
        QCOMPARE(m_presenter.opened.size(), 1);
        QCOMPARE(m_presenter.opened[0].first, QStringLiteral("confirmation"));
        QCOMPARE(m_presenter.opened[0].second.value(QStringLiteral("text")).toString(), QStringLiteral("Linked as bob"));
        QCOMPARE(link.linked(), !confirmed);
        const LastfmSession expected =
            confirmed ? LastfmSession() : LastfmSession{QStringLiteral("bob"), QStringLiteral("key-of-bob")};
        QCOMPARE(stored(), expected);
        // Without a session the user name reads "~" rather than an empty string.
        QCOMPARE(link.userName(), confirmed ? QStringLiteral("~") : QStringLiteral("bob"));
    }
};

QTEST_MAIN(LastfmLinkTest)
#include "tst_lastfm_link.moc"
