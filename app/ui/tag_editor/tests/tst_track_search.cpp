// The online search against a local fake web service: the debounced
// request, the reply rules, stale replies, and the pictures of the rows.
#include "app/api/tests/fakes.h"
#include "app/api/track_search.h"
#include "app/models/track_search_result.h"
#include "app/ui/tag_editor/track_search_model.h"
#include "testing/wait_for.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

// A JPEG made in memory: the image encoder writes through the buffer into the byte array, so no
// picture file has to lie beside the test. Its 16 by 16 size is what oneRequestPerPause finds
// again in the file the model stored.
QByteArray jpegBytes()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The recorded path still carries its query string, so it is parsed as a relative URL. A path
// ending in "?query=a%20b&limit=3" gives "a b", because full decoding turns the escapes back into
// characters.
QString queryOf(const fakes::HttpRequest &request)
{
    const QUrl url(QString::fromLatin1(request.path));
    return QUrlQuery(url).queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
}

} // namespace

// All tests share one fake server and one options reader. Qt Test calls initTestCase once and init
// before each test function and each data row, so a test may replace m_search freely and still
// start from the default reply.
class TrackSearchTest : public QObject
{
    Q_OBJECT

    fakes::HttpServer m_server;
    // The server's handler looks this up at the moment a request arrives, so assigning a new
    // function changes the next reply without touching the handler. It is empty until init has
    // run.
    std::function<fakes::HttpResponse(const fakes::HttpRequest &)> m_search;

private slots:
    void initTestCase()
    {
        m_server.handler = [this](const fakes::HttpRequest &request) {
            // A prefix is compared here because the search path goes on with its parameters; the
            // picture's path has none and is compared whole.
            if (request.path.startsWith("/functions/v1/track-search"))
                return m_search(request);
            fakes::HttpResponse response;
            if (request.path == "/cover.jpg") {
                response.body = jpegBytes();
                response.contentType = "image/jpeg";
            } else {
                response.status = 404;
            }
            return response;
        };
        // The reader is one for the whole process, not one per model, so it is set before any
        // model is made and holds for all later tests until serviceOff swaps it for a while.
        TrackSearchModel::setOptionsReader([this] {
            api::WebServiceClient::Options options;
            options.baseUrl = m_server.hostPort();
            options.apiKey = QStringLiteral("secret-key");
            options.scheme = QStringLiteral("http");
            // One second bounds the tests with a reply that hangs: stalledReplyEnds allows 10
            // seconds for it, staleReplyDropped waits 2.
            options.timeout = std::chrono::milliseconds(1000);
            return options;
        });
    }

    void init()
    {
        // Tests count requests from zero, and the rows of a data test would otherwise add to each
        // other's counts.
        m_server.requests.clear();
        m_search = [this](const fakes::HttpRequest &) {
            fakes::HttpResponse response;
            // The two rows differ on purpose of the checks: the first has an absolute picture
            // address on this server, the second a null artist and no COVER key at all, which must
            // show as empty text and an empty URL.
            response.body = QStringLiteral(R"([{"TITLE":"One","ARTIST":"A","COVER":"%1"},{"TITLE":"Two","ARTIST":null}])")
                                .arg(m_server.url(QStringLiteral("/cover.jpg")).toString())
                                .toUtf8();
            return response;
        };
    }

    // Three letters typed quickly make one request, for all three, with
    // the key and a limit of 3; clearing the field asks nothing.
    void oneRequestPerPause()
    {
        TrackSearchModel model;
        // The tester follows the model's signals and indexes through every change below and
        // reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(&model);
        model.setQuery(QStringLiteral("a"));
        model.setQuery(QStringLiteral("ab"));
        // The trailing blank is trimmed by the model, so the server must see "abc". All three
        // calls come before the event loop runs again, hence within one debounce pause.
        model.setQuery(QStringLiteral("abc "));
        QTRY_COMPARE(model.count(), 2);
        // The first row's picture is fetched after the rows are shown.
        QTRY_VERIFY(model.data(model.index(0), TrackSearchModel::CoverRole).toUrl().isLocalFile());
        QCOMPARE(m_server.requests.count(), 2); // the search, the first row's picture
        // The search is surely the first request, since the picture's address is only known once
        // its reply has been read.
        const fakes::HttpRequest &request = m_server.requests.first();
        QCOMPARE(queryOf(request), QStringLiteral("abc"));
        QCOMPARE(QUrlQuery(QUrl(QString::fromLatin1(request.path))).queryItemValue(QStringLiteral("limit")), QStringLiteral("3"));
        QCOMPARE(request.headers.value("x-api-key"), QByteArray("secret-key"));
        QVERIFY(!model.searching());
        QCOMPARE(model.data(model.index(0), TrackSearchModel::TitleRole).toString(), QStringLiteral("One"));
        QCOMPARE(model.data(model.index(1), TrackSearchModel::ArtistRole).toString(), QString());
        // The path is kept now because the row is gone after the query is cleared, and the last
        // check needs it to see that the file went with the row.
        const QString picture = model.data(model.index(0), TrackSearchModel::CoverRole).toUrl().toLocalFile();
        QCOMPARE(QImage(picture).size(), QSize(16, 16));
        QVERIFY(model.data(model.index(1), TrackSearchModel::CoverRole).toUrl().isEmpty());
        QCOMPARE(model.result(0).value(QStringLiteral("TITLE")).toString(), QStringLiteral("One"));

        model.setQuery(QString());
        QTRY_COMPARE(model.count(), 0);
        // An empty query passes through the debouncer too. Waiting two full pauses gives an
        // unwanted request time to show up before the count is compared again.
        QTest::qWait(TrackSearchModel::debounceMs * 2);
        QCOMPARE(m_server.requests.count(), 2);
        QVERIFY(!QFile::exists(picture));
    }

    // Replies that are not a list of results show nothing.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QTest::newRow("two results") << 200 << QByteArray(R"([{"TITLE":"x"},{"TITLE":"y"}])") << 2;
        QTest::newRow("an object") << 200 << QByteArray(R"({"error":"no"})") << 0;
        // The body alone would give one row, so zero rows show that the status decides before the
        // content.
        QTest::newRow("an error status with a list") << 500 << QByteArray(R"([{"TITLE":"x"}])") << 0;
        // One value of the wrong type spoils the whole reply; it is not read as the text "5".
        QTest::newRow("a number where text belongs") << 200 << QByteArray(R"([{"TITLE":5}])") << 0;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 0;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        // Status and body are captured by value because m_search stays in place after this
        // function has returned.
        m_search = [status, body](const fakes::HttpRequest &) {
            fakes::HttpResponse response;
            response.status = status;
            response.body = body;
            return response;
        };
        TrackSearchModel model;
        model.setQuery(QStringLiteral("query"));
        // The request has to be seen first: searching() is also false during the debounce pause,
        // so the next check alone would pass before anything was asked. The model sets its rows
        // before it ends searching, which makes the count final after that.
        QTRY_COMPARE(m_server.requests.count(), 1);
        QTRY_VERIFY(!model.searching());
        QCOMPARE(model.count(), rows);
    }

    // The dialog learns why no results can come: a failed search (an error
    // status, no connection) or a reply that cannot be read says so, a good
    // reply clears it, and a new start forgets it.
    void problemOfASearch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("problem");
        QTest::newRow("results") << 200 << QByteArray(R"([{"TITLE":"x"}])") << int(TrackSearchModel::Problem::None);
        // An empty list is a good reply that found nothing, so it must not be reported like the
        // unreadable one below, although both leave zero rows.
        QTest::newRow("no results") << 200 << QByteArray("[]") << int(TrackSearchModel::Problem::None);
        QTest::newRow("refused") << 401 << QByteArray(R"({"error":"key"})") << int(TrackSearchModel::Problem::SearchFailed);
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(TrackSearchModel::Problem::SearchFailed);
    }
    void problemOfASearch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, problem);
        m_search = [status, body](const fakes::HttpRequest &) {
            fakes::HttpResponse response;
            response.status = status;
            response.body = body;
            return response;
        };
        TrackSearchModel model;
        // restart() works out the problem from the options at once, before any text is typed; with
        // the address and key of initTestCase that gives None.
        model.restart();
        QCOMPARE(model.problem(), TrackSearchModel::Problem::None);
        model.setQuery(QStringLiteral("query"));
        QTRY_COMPARE(m_server.requests.count(), 1);
        QTRY_VERIFY(!model.searching());
        QCOMPARE(int(model.problem()), problem);
        model.restart();
        QCOMPARE(model.problem(), TrackSearchModel::Problem::None);
    }

    // With the service off (no address or no key) the dialog says so as it
    // opens, and typing sends nothing.
    void serviceOff_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("no key") << QStringLiteral("here") << QString();
        QTest::newRow("no address") << QString() << QStringLiteral("secret-key");
        QTest::newRow("not a host") << QStringLiteral("https://x/y") << QStringLiteral("secret-key");
    }
    void serviceOff()
    {
        QFETCH(QString, address);
        QFETCH(QString, key);
        TrackSearchModel::setOptionsReader([address = address.isEmpty() ? address : m_server.hostPort(), key,
                                            raw = address] {
            api::WebServiceClient::Options options;
            options.baseUrl = raw == QStringLiteral("here") ? address : raw;
            options.apiKey = key;
            options.scheme = QStringLiteral("http");
            return options;
        });
        TrackSearchModel model;
        model.restart();
        QCOMPARE(model.problem(), TrackSearchModel::Problem::ServiceOff);
        model.setQuery(QStringLiteral("query"));
        // The search does start after the pause, but returns before it makes a client. Two pauses
        // are enough to see that the problem stays and the server hears nothing.
        QTest::qWait(TrackSearchModel::debounceMs * 2);
        QVERIFY(!model.searching());
        QCOMPARE(model.problem(), TrackSearchModel::Problem::ServiceOff);
        QCOMPARE(m_server.requests.count(), 0);
        // Puts back the common options reader, as the one set above would leave the service off
        // for the tests that follow.
        initTestCase();
    }

    // A reply that never comes ends at the client's time-out, without rows.
    void stalledReplyEnds()
    {
        m_search = [](const fakes::HttpRequest &) {
            fakes::HttpResponse response;
            response.hang = true;
            return response;
        };
        TrackSearchModel model;
        model.setQuery(QStringLiteral("stall"));
        // Searching must be seen to begin, or the wait for its end would succeed while the
        // debounce pause is still running.
        QTRY_VERIFY(model.searching());
        QTRY_VERIFY_WITH_TIMEOUT(!model.searching(), 10000);
        QCOMPARE(model.count(), 0);
    }

    // A slow reply to an older query never replaces the newer one's.
    void staleReplyDropped()
    {
        m_search = [](const fakes::HttpRequest &request) {
            fakes::HttpResponse response;
            if (queryOf(request) == QStringLiteral("ab"))
                response.hang = true;
            else
                response.body = R"([{"TITLE":"for abc"}])";
            return response;
        };
        TrackSearchModel model;
        model.setQuery(QStringLiteral("ab"));
        // "ab" has to reach the server before the text changes. Typed within one pause, it would
        // never be sent and there would be no stale reply to drop.
        QTRY_COMPARE(m_server.requests.count(), 1);
        model.setQuery(QStringLiteral("abc"));
        QTRY_COMPARE(model.count(), 1);
        QCOMPARE(model.data(model.index(0), TrackSearchModel::TitleRole).toString(), QStringLiteral("for abc"));
        // The "ab" request ends at its time-out (1 s here); what it brings
        // changes nothing.
        QTest::qWait(2000);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.data(model.index(0), TrackSearchModel::TitleRole).toString(), QStringLiteral("for abc"));
    }

    // The result record: JSON both ways, keys in order, null for absent.
    void resultJson()
    {
        // Four cases in one record: a text, an empty text, a null and an unknown key.
        const QByteArray text = R"([{"TITLE":"T","GENRE":"","COVER":null,"EXTRA":"ignored"}])";
        const QList<TrackSearchResult> results = trackSearchResultsFromJson(text);
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().title, std::optional<QString>(QStringLiteral("T")));
        // An empty text is a value and stays apart from null: GENRE is written back as "" below,
        // the absent fields as null.
        QCOMPARE(results.first().genre, std::optional<QString>(QString()));
        QVERIFY(!results.first().cover);
        QCOMPARE(results.first().toJsonText(),
                 QByteArray(R"({"TITLE":"T","ARTIST":null,"ALBUM":null,"ALBUMARTIST":null,"DATE":null,"GENRE":"",)"
                            R"("TRACKNUMBER":null,"DISCNUMBER":null,"COMMENT":null,"LYRICS":null,"COVER":null})"));
        QCOMPARE(TrackSearchResult::fromJson(results.first().toJson()), results.first());
        // The property list is narrower than the JSON: the empty GENRE is left out as well as the
        // nulls, so only TITLE remains.
        QCOMPARE(results.first().properties(), (QList<std::pair<QString, QString>>{{"TITLE", "T"}}));
        // Equal records must hash alike, or a hashed container would not find one by its copy.
        QCOMPARE(qHash(results.first()), qHash(TrackSearchResult::fromJson(results.first().toJson())));
    }

    // Pictures named by a reply: http(s) only, 2xx only, JPEG or PNG only.
    void pictureRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::newRow("jpeg") << "/cover.jpg" << true;
        QTest::newRow("not found") << "/missing.jpg" << false;
        QTest::newRow("file") << "file:///etc/hosts" << false;
        QTest::newRow("data") << "data:image/jpeg;base64,/9j/" << false;
    }
    void pictureRules()
    {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        QNetworkAccessManager network;
        // A leading slash means a path on the fake server; the other addresses are used unchanged,
        // so their scheme is what gets them refused.
        const QUrl url = address.startsWith(u'/') ? m_server.url(address) : QUrl(address);
        bool ok = true;
        try {
            // A refused picture arrives as an exception, which waitFor passes on; "/missing.jpg"
            // gets there through the server's 404.
            const api::Picture picture = testsupport::waitFor(api::getPicture(&network, url));
            QCOMPARE(picture.mimeType, QStringLiteral("image/jpeg"));
        } catch (const std::exception &) {
            ok = false;
        }
        QCOMPARE(ok, taken);
    }
};

// The main function made here supplies the application object whose event loop the timers and
// network replies need.
QTEST_MAIN(TrackSearchTest)
#include "tst_track_search.moc"
