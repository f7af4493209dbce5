// The artists and genres tabs, their tiles and their pages over the
// application's library, scanned from the generated fixtures plus artists and
// genres added to its database, with the real coordinator on libmpv's null
// output, the artist-picture cache over a temporary folder and a local fake
// of the picture service. Views run in real windows; the pictures are taken
// under Xvfb (the screenshots function; skipped on the offscreen platform).

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/artist_image_notifier.h"
#include "app/state/tests/picture_server.h"
#include "app/ui/media_library/artists/screen/artist_screen_model.h"
#include "app/ui/media_library/genres/genre_colors.h"
#include "app/ui/media_library/genres/screen/genre_screen_model.h"
#include "app/ui/media_library/library_names_model.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/name_item_actions.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/tests/test_helpers.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Drives the artists and genres tabs, tiles and pages end to end in one process, together with
// their models, the genre colour rule and the picture cache. The QML modules are imported here as
// static plugins, so that the QML snippets the cases compile can find them. initTestCase fills the
// library and sets up the singletons, the fakes and the engine; the cases then load QML into
// windows, send mouse events or change the database, and compare what the models, items and router
// report. Library, picture cache and request record are shared between the cases, so a case that
// alters the library puts it back before it ends. Database changes reach the models through
// populate(), and page cases navigate first, because the page view takes its page from the router.
Q_IMPORT_QML_PLUGIN(Sonarell_ArtistScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_GenreScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Album;
using medialibrary::Artist;
using medialibrary::Genre;
using medialibrary::Track;
using Outcome = ArtistImageNotifier::Outcome;
using namespace mediaplayertest;
using namespace std::chrono_literals;

namespace {

// The number serves twice, as the track number and as the offset of the time stamp: number 3 gives
// 1700000003. Tracks with different numbers therefore have different time stamps in a known order.
// The first artist is also the album artist, and an empty artist list gives an empty one.
Track makeTrack(const QString &uri, const QString &title, const QString &album, const QStringList &artists,
                const QStringList &genres, int number = 1)
{
    Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.album = album;
    fields.albumArtist = artists.value(0);
    fields.year = 2001;
    fields.trackNumber = number;
    fields.artists = artists;
    fields.genres = genres;
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + number);
    return Track(fields);
}

// Encoding the same colour and side again gives the same bytes, which lets a case compare a file
// in the picture cache with a fresh call instead of decoding it. Colour and side both change the
// bytes, so png(Qt::blue) and png(Qt::yellow, 40) cannot be confused.
QByteArray png(QColor color, int side = 64)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A file that cannot be opened reads as a marker text, so it matches neither an empty file nor a
// PNG and the failed comparison prints the reason.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every visible item of that object name under an item, along the visual
// tree (view delegates have no object parent).
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // isVisible() is the effective visibility, false as soon as an ancestor is hidden, so
    // descending into hidden items adds nothing. A parent is listed before its children and
    // siblings in child order, which is what makes first() and value(0) on the result meaningful.
    if (item->objectName() == name && item->isVisible())
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, name, out);
}
QList<QQuickItem *> visibleItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    collect(root, name, found);
    return found;
}

// Compares channel by channel with a strict bound: with the default tolerance a difference of 23
// passes and 24 fails. Alpha is ignored. The slack absorbs small differences between a grabbed
// pixel and the colour it was painted from.
bool near(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

// The genre colour rule written out again, separately from the program's:
// one-at-a-time over UTF-16 units in 64-bit arithmetic cut to 32 bits.
int swatchIndex(const QString &name)
{
    // h stays below 2^32 between steps, so even the shift by 15 stays below 2^47 and cannot
    // overflow 64 bits. Each addition and left shift is cut back to 32 bits; the right shifts only
    // make the value smaller and need no cut.
    quint64 h = 0;
    const auto cut = [](quint64 v) { return v & 0xffffffffull; };
    // Iterates over UTF-16 units, not characters: one outside the basic plane, such as the musical
    // note in the test data, is mixed in as two surrogates. Going over code points would give such
    // names another colour.
    for (char16_t unit : name.toStdU16String()) {
        h = cut(h + unit);
        h = cut(h + cut(h << 10));
        h = h ^ (h >> 6);
    }
    h = cut(h + cut(h << 3));
    h = h ^ (h >> 11);
    h = cut(h + cut(h << 15));
    h &= (1ull << 30) - 1;
    // Zero is replaced by one after the cut to 30 bits. A name without any units never enters the
    // loop, stays 0 through the final mixing, becomes 1, and 1 % 19 = 1 selects "pink".
    if (h == 0)
        h = 1;
    return int(h % 19);
}

// The order is part of the check: swatchIndex() results and indexOf() on this list are used
// directly as positions in genre_colors::swatches(), so both lists must keep the same 19 entries
// in the same order.
const QStringList kSwatchNames = {"red",         "pink",  "purple",      "deep purple", "indigo", "blue",  "light blue",
                                  "cyan",        "teal",  "green",       "light green", "lime",   "yellow", "amber",
                                  "orange",      "deep orange", "brown", "grey",        "blue grey"};

// Answers every dialog on the next turn of the event loop and records it.
class FakePresenter : public DialogPresenter
{
public:
    QStringList kinds;
    QList<QVariantMap> arguments;
    void open(int id, const QString &kind, const QVariantMap &args) override
    {
        kinds << kind;
        arguments << args;
        // finish() is deferred so that it runs after open() has returned, when the caller has had
        // the chance to start waiting for the answer. The id is captured by value, and every
        // dialog is answered with true, so a coroutine that shows a message can run on to its end.
        QTimer::singleShot(0, &Dialogs::instance(), [id] { Dialogs::instance().finish(id, true); });
    }
    bool closeTop() override { return false; }
};

// Stands in for the file dialog. A case sets file before the call, or resets it to play a user who
// chose nothing, and can read the name filters the caller offered afterwards.
class FakePicker : public FilePicker
{
public:
    std::optional<QString> file;
    QStringList filters;
    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        filters = nameFilters;
        co_return file;
    }
    QCoro::Task<std::optional<QString>> pickDirectory() override { co_return std::nullopt; }
};

} // namespace

// The QtTest slots run in the order of their declaration on this one object, so what a case leaves
// in the library, the cache folder and the server's record is what the next one finds. Only the
// state that init() resets starts afresh.
class TestArtistsGenres : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Holds every theme built during the run. Layouts is handed a raw pointer, so replacing the
    // old theme instead of adding the new one could leave items with a dangling theme.
    std::vector<std::unique_ptr<Theme>> m_themes;
    std::unique_ptr<QQmlEngine> m_engine;
    QNetworkAccessManager m_network;
    testsupport::PictureServer m_server;
    FakePresenter m_presenter;
    FakePicker m_picker;
    // Read through a lambda on each call by the picture cache, so a case switches pictures off by
    // assigning it, without building the cache again. init() turns it back on.
    bool m_pictures = true;

    ApplicationMediaLibrary &library() { return ApplicationMediaLibrary::instance(); }
    ArtistImageNotifier &pictures() { return ArtistImageNotifier::instance(); }

    // Builds and installs a theme for the given Material version, 2 or 3. Call it before show(),
    // which copies the theme's background colour into the window once and does not follow a later
    // change.
    void useTheme(int standard, ThemeMode mode = ThemeMode::light)
    {
        ThemeBuildContext context;
        AnimationDuration durations;
        durations.fast = 150ms;
        durations.medium = 300ms;
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, durations);
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(0)};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        // The pointer given to Layouts stays valid across the push_back below: moving the
        // unique_ptr, or growing the vector, moves the owner and not the Theme itself.
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Makes the library read its database again, optionally with a new sort order, and waits for
    // it. The extra round of events lets queued notifications reach the models, so that a check
    // that nothing changed is not merely made too early.
    void populate(medialibrary::SortChanges changes = {})
    {
        testsupport::waitFor(library().populate(changes));
        QCoreApplication::processEvents();
    }

    // A view of the QML in a window of that size.
    struct Shown
    {
        // The window owns the root item, so root is valid only as long as this struct lives.
        // Leaving the scope closes the view and destroys its items, which some cases use to end
        // one view before opening the next.
        std::unique_ptr<QQuickWindow> window;
        QQuickItem *root = nullptr;
    };
    // Needs the engine and a theme, so it works only after initTestCase. If the QML does not
    // compile, the error goes to the log and root stays null, which is why callers check root
    // before using it.
    Shown show(const QByteArray &qml, int width, int height)
    {
        Shown shown;
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl());
        QObject *object = component.create();
        if (!object) {
            qWarning().noquote() << component.errorString();
            return shown;
        }
        shown.window = std::make_unique<QQuickWindow>();
        shown.window->resize(width, height);
        shown.root = qobject_cast<QQuickItem *>(object);
        // Two parents are needed: the QObject parent makes the window delete the item, and the
        // item parent puts it into the scene so that it is drawn and receives input. The root is
        // then sized to the window, which makes its scene coordinates usable as mouse positions.
        shown.root->setParent(shown.window.get());
        shown.root->setParentItem(shown.window->contentItem());
        shown.root->setSize(QSizeF(width, height));
        shown.window->setColor(Layouts::instance().theme()->scaffoldBackgroundColor());
        shown.window->show();
        // Mouse events and grabs need a window that is really on screen. A missed exposure only
        // warns here, and the case's own checks decide whether it matters.
        if (!QTest::qWaitForWindowExposed(shown.window.get()))
            qWarning("the window was not exposed");
        return shown;
    }
    Shown showTab(const char *screen, int width = 1000, int height = 600)
    {
        return show(QByteArray("import QtQuick\nimport Sonarell.LibraryScreens\n") + screen + " {}\n", width, height);
    }

    // Opens the page of the top route in a page view, as the root view does.
    Shown showPage(const char *module, const char *screen)
    {
        Shown shown = show(QByteArray("import QtQuick\nimport ") + module + "\n" + screen + " {}\n", 1280, 800);
        // Takes the last page of the router's list, so the caller must have navigated already. The
        // page is assigned after the view was created and shown, and the view picks it up as a
        // property change.
        QObject *page = Router::instance().homePagesList().constLast().value<QObject *>();
        shown.root->setProperty("page", QVariant::fromValue(page));
        return shown;
    }

    // The path where the cache keeps the picture for that artist name; whether a file is there is
    // for the caller to find out with readAll().
    QString pictureFor(const QString &name) { return pictures().pictureFile(name); }

private slots:
    void initTestCase()
    {
        // The environment and the data folder are set before the singletons below are first used
        // here, so that whatever they store goes under the temporary folder and not into the
        // user's own data.
        m_env.setUp();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.dir.filePath(QStringLiteral("data"))));
        // The fallback language is fixed because many cases compare with English texts such as
        // "Unknown Genre" or "3 albums and 4 tracks".
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        // Qt Quick Controls takes its style when the first Controls type is loaded and ignores
        // later changes, so this has to come before any QML is created.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        useTheme(2);
        Dialogs::instance().setPresenter(&m_presenter);
        Dialogs::instance().setFilePicker(&m_picker);

        // Artists: the fixtures' two, "Deleting" with three albums, one with
        // markup for a name, one without a name, five bands. Genres: the
        // fixtures' two, Rock, Jazz, one in markup, one without a name.
        QList<Track> tracks;
        // The numbers below are relied on throughout: Deleting has four tracks on three albums,
        // with two of them on Kept Album; Jazz has exactly two tracks, both by Deleting; Rock has
        // seven, two here and five from the bands. The files do not exist, since the rows go
        // straight into the database.
        tracks << makeTrack("/nowhere/del-1.flac", "One", "Kept Album", {"Deleting"}, {"Rock"}, 1)
               << makeTrack("/nowhere/del-2.flac", "Two", "Kept Album", {"Deleting"}, {"Rock"}, 2)
               << makeTrack("/nowhere/del-3.flac", "Three", "Gone Album", {"Deleting"}, {"Jazz"}, 3)
               << makeTrack("/nowhere/del-4.flac", "Four", "Other Album", {"Deleting"}, {"Jazz"}, 4)
               << makeTrack("/nowhere/bold.flac", "Bold", "Bold Album", {"<b>Bold</b>"}, {"<i>Genre</i>"}, 5)
               << makeTrack("/nowhere/nameless.flac", "Nameless", "Nameless Album", {QString()}, {QString()}, 6);
        // Each band has one album and one track, numbered 10 to 14 so that neither numbers nor
        // time stamps meet those above. Separate bands let cases work on different artists: Band 2
        // has its track replaced, Band 1 its picture, and Band 3 is opened with pictures off.
        for (int i = 0; i < 5; ++i) {
            tracks << makeTrack(QStringLiteral("/nowhere/band-%1.flac").arg(i), QStringLiteral("Song %1").arg(i),
                                QStringLiteral("Album %1").arg(i), {QStringLiteral("Band %1").arg(i)},
                                {QStringLiteral("Rock")}, 10 + i);
        }
        testsupport::waitFor(library().database().insertTracks(tracks));
        populate();

        // The picture cache over the test's folder; the fake service answers
        // every artist with a blue square.
        m_server.handler = [](const QString &) {
            return testsupport::PictureServer::Answer{200, png(Qt::blue), "image/png"};
        };
        ArtistImageNotifier::Options options;
        options.folder = m_env.dir.filePath(QStringLiteral("config/ArtistImages"));
        // Captures this and not the value, so the cache sees the current state of m_pictures each
        // time it asks.
        options.enabled = [this] { return m_pictures; };
        const QString hostPort = m_server.hostPort();
        options.client = [hostPort] {
            return api::WebServiceClient::Options{hostPort, QStringLiteral("key"), QStringLiteral("http"), 15s};
        };
        options.network = &m_network;
        ArtistImageNotifier::ensureInitialized(std::move(options));

        // Starts from the shared cover setup for tests and replaces just the two artist entries,
        // so artist pictures go through the cache set up above. The lambdas look up the notifier
        // when they run, which requires ensureInitialized() to have been called by then.
        CoverResolver::Environment covers = testsupport::libraryCovers();
        covers.artistFile = [](const Artist &artist) -> QCoro::Task<std::optional<QString>> {
            co_return co_await ArtistImageNotifier::instance().getFile(artist);
        };
        covers.defaultArtistFile = []() -> QCoro::Task<QString> {
            co_return co_await ArtistImageNotifier::instance().getDefaultFile();
        };
        CoverResolver::instance().setEnvironment(std::move(covers));

        m_engine = std::make_unique<QQmlEngine>();
        // The engine takes ownership of the provider. It has to be registered before a view asks
        // for a cover through its image URL, hence here and not in the single cases.
        m_engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    }

    // Destroys the engine, and the image provider with it, while the application and the other
    // members still exist, instead of leaving it to the destruction of the test object.
    void cleanupTestCase() { m_engine.reset(); }

    // Runs before every case and every data row. The router goes back to the artists tab, so a
    // page that a case opens lies on a known stack, and the theme returns to Material 2 light
    // after cases that used another.
    void init()
    {
        m_pictures = true;
        m_presenter.kinds.clear();
        m_presenter.arguments.clear();
        useTheme(2);
        Router::instance().go(QStringLiteral("/media-library/artists"));
    }

    // A new order or count resets the model; anything else only changes
    // the rows that differ.
    void resetsOnlyWhenTheKeyChanges_data()
    {
        QTest::addColumn<bool>("artists");
        QTest::newRow("artists") << true;
        QTest::newRow("genres") << false;
    }
    void resetsOnlyWhenTheKeyChanges()
    {
        QFETCH(bool, artists);
        std::unique_ptr<LibraryNamesModel> model;
        if (artists)
            model = std::make_unique<ArtistsModel>();
        else
            model = std::make_unique<GenresModel>();
        // Attached before the model gets any rows, so it watches the first fill as well and checks
        // each later change for consistent model signals.
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->followApplicationLibrary();
        QCOMPARE(model->count(), artists ? library().artists().size() : library().genres().size());
        // Filling the model for the first time counts as one reset, so the expected totals below
        // are 1, 2 and 3.
        QCOMPARE(model->resets(), 1);
        const QString key = model->key();
        QSignalSpy keys(model.get(), &LibraryNamesModel::keyChanged);

        // A new time stamp for Band 2's only track: same names, same count.
        const Track before = *library().lookupTrack({QStringLiteral("/nowhere/band-2.flac")});
        Track::Fields fields;
        fields.uri = before.uri();
        fields.title = before.title();
        fields.album = before.album();
        fields.albumArtist = before.albumArtist();
        fields.trackNumber = before.trackNumber();
        fields.artists = before.artists();
        fields.genres = before.genres();
        // Only moves the time stamp, from 1700000012 to 1699999912. Artist, genre and album stay,
        // so names and counts are the same for both models and the key must not move.
        fields.timestamp = before.timestamp().addSecs(-100);
        testsupport::waitFor(library().database().deleteTrack(before));
        testsupport::waitFor(library().database().insertTrack(Track(fields)));
        populate();
        QCOMPARE(model->resets(), 1);
        QCOMPARE(keys.count(), 0);
        QCOMPARE(model->key(), key);

        // The other direction: a new key and a reset.
        medialibrary::SortChanges changes;
        if (artists)
            changes.artistSortAscending = false;
        else
            changes.genreSortAscending = false;
        populate(changes);
        QTRY_COMPARE(model->resets(), 2);
        QCOMPARE(keys.count(), 1);
        // One more: a new count.
        const Track extra = makeTrack("/nowhere/extra.flac", "Extra", "Extra", {"Extra Artist"}, {"Extra Genre"}, 30);
        testsupport::waitFor(library().database().insertTrack(extra));
        populate();
        QTRY_COMPARE(model->resets(), 3);
        testsupport::waitFor(library().database().deleteTrack(extra));
        // The altered track has to go before the original is inserted, since both have the same
        // URI. The order is set back to ascending as well, so the following cases find the library
        // as it was.
        testsupport::waitFor(library().database().deleteTrack(Track(fields)));
        testsupport::waitFor(library().database().insertTrack(before));
        if (artists)
            changes.artistSortAscending = true;
        else
            changes.genreSortAscending = true;
        populate(changes);
        QTRY_COMPARE(model->count(), artists ? library().artists().size() : library().genres().size());
    }

    // Names are plain text; the empty name reads "Unknown Artist" or
    // "Unknown Genre", on tiles and in the models.
    void namesArePlainText()
    {
        ArtistsModel artists;
        artists.followApplicationLibrary();
        GenresModel genres;
        genres.followApplicationLibrary();
        QStringList artistTitles;
        for (int i = 0; i < artists.count(); ++i)
            artistTitles << artists.entry(i).value("title").toString();
        QStringList genreTitles;
        for (int i = 0; i < genres.count(); ++i)
            genreTitles << genres.entry(i).value("title").toString();
        QVERIFY2(artistTitles.contains("Unknown Artist"), qPrintable(artistTitles.join(", ")));
        QVERIFY(artistTitles.contains("<b>Bold</b>"));
        QVERIFY2(genreTitles.contains("Unknown Genre"), qPrintable(genreTitles.join(", ")));
        QVERIFY(genreTitles.contains("<i>Genre</i>"));

        QQmlComponent component(m_engine.get());
        component.setData(R"(
import QtQuick
import Sonarell.LibraryScreens
Item {
    property alias artist: artist
    property alias genre: genre
    property alias reference: reference
    ArtistItem { id: artist; title: "<b>Bold</b>" }
    GenreItem { id: genre; title: "<i>Genre</i>" }
    Text { id: reference; textFormat: Text.PlainText; font: artist.nameText.font; text: "<b>Bold</b>" }
}
)", QUrl());
        // No window is needed here: sizes, text format and implicit widths are available as soon
        // as the items exist.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *artist = root->property("artist").value<QQuickItem *>();
        auto *genre = root->property("genre").value<QQuickItem *>();
        QCOMPARE(artist->width(), 142.0);
        // The artist tile is a picture 142 high and a strip of 36 for the name, 178 together; the
        // genre card is a square of 142 with the name on it.
        QCOMPARE(artist->height(), 178.0);
        QCOMPARE(genre->width(), 142.0);
        QCOMPARE(genre->height(), 142.0);
        auto *artistName = artist->property("nameText").value<QQuickItem *>();
        auto *genreName = genre->property("nameText").value<QQuickItem *>();
        QCOMPARE(artistName->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(genreName->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(artistName->property("text").toString(), QStringLiteral("<b>Bold</b>"));
        // Shown as markup the line would read "Bold", narrower than the tags.
        auto *reference = root->property("reference").value<QQuickItem *>();
        // The implicit width is what the text would take without a limit, so the tile's own width
        // does not affect it. The reference has the same font and is forced to plain text, so the
        // widths are equal only if the tile draws the tags as characters.
        QCOMPARE(artistName->implicitWidth(), reference->implicitWidth());
        // A long genre name stays within three lines.
        genre->setProperty("title", QStringLiteral("An extremely long genre name that goes on and on and on "
                                                   "across many words without any end in sight at all"));
        QVERIFY(genreName->property("lineCount").toInt() <= 3);
        // The limit is 142 - 16 + 1 = 127: the card's height less 16, with one unit of slack for
        // rounding. Counting lines alone would not notice three lines that are too tall for the
        // card.
        QVERIFY(genreName->property("contentHeight").toDouble() <= 142 - 16 + 1);
    }

    // The colour of a genre follows from its exact name (the examples of the
    // rule, and names with non-ASCII and surrogate-pair characters against an
    // independent implementation); text is black on light swatches.
    void genreColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("swatch"); // empty: only the independent check
        QTest::newRow("empty") << "" << "pink";
        QTest::newRow("Rock") << "Rock" << "lime";
        QTest::newRow("Jazz") << "Jazz" << "blue grey";
        QTest::newRow("rock") << "rock" << "purple";
        QTest::newRow("Música") << "Música" << "";
        QTest::newRow("surrogate pair") << QStringLiteral("Lo-fi \U0001F3B5") << "";
        QTest::newRow("long") << QString(300, QLatin1Char('x')) << "";
    }
    void genreColours()
    {
        QFETCH(QString, name);
        QFETCH(QString, swatch);
        // The expected position comes from the implementation in this test. Rows with a swatch
        // name check that implementation against a known colour first; the others rely on the two
        // implementations agreeing.
        const int index = swatchIndex(name);
        if (!swatch.isEmpty())
            QCOMPARE(kSwatchNames.at(index), swatch);
        QCOMPARE(genre_colors::color(name), genre_colors::swatches().at(index));
        // The zero rule itself: no characters hash to 0, which the program must also turn into 1.
        QCOMPARE(genre_colors::nameHash(QString()), 1u);
    }
    void genreTextColours()
    {
        const QList<QColor> &swatches = genre_colors::swatches();
        QCOMPARE(swatches.size(), 19);
        QCOMPARE(genre_colors::textColor(swatches.at(kSwatchNames.indexOf("yellow"))), QColor(Qt::black));
        QCOMPARE(genre_colors::textColor(swatches.at(kSwatchNames.indexOf("lime"))), QColor(Qt::black));
        QCOMPARE(genre_colors::textColor(swatches.at(kSwatchNames.indexOf("indigo"))), QColor(Qt::white));
        // Light green, red and blue grey carried white at 2.1:1 to 4.4:1.
        QCOMPARE(genre_colors::textColor(swatches.at(kSwatchNames.indexOf("blue grey"))), QColor(Qt::black));
        QCOMPARE(genre_colors::textColor(swatches.at(kSwatchNames.indexOf("light green"))), QColor(Qt::black));
        // Every swatch carries its name at 4.5:1 at least.
        for (const QColor &swatch : swatches) {
            const double ratio = genre_colors::contrast(swatch, genre_colors::textColor(swatch));
            // With contrast measured as (L1 + 0.05) / (L2 + 0.05), a colour's ratios to black and
            // to white multiply to 21. The larger one is thus at least the root of 21, about 4.58,
            // so taking the better of the two always reaches 4.5.
            QVERIFY2(ratio >= 4.5, qPrintable(swatch.name() + u' ' + QString::number(ratio)));
        }
        // The largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21, compared with a tolerance
        // because it is computed in floating point.
        QVERIFY(qAbs(genre_colors::contrast(QColor(Qt::black), QColor(Qt::white)) - 21.0) < 1e-9);
        QCOMPARE(genre_colors::palette(), QList<QColor>({QColor(Qt::white), QColor(117, 117, 117)}));
    }

    // A name cut short on its tile shows whole in a tooltip on hover; a
    // name that fits shows none.
    void cutNameShowsWholeOnHover_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("long") << QStringLiteral("Anna Šimek & the Long Named Orchestra of Ljubljana") << true;
        QTest::newRow("short") << QStringLiteral("Bo Dee") << false;
    }
    void cutNameShowsWholeOnHover()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        Shown shown = show("import QtQuick\nimport Sonarell.LibraryScreens\nItem { ArtistItem { objectName: \"tile\"; x: 20; y: 20 } }\n",
                           400, 300);
        QVERIFY(shown.root);
        auto *tile = shown.root->findChild<QQuickItem *>(QStringLiteral("tile"));
        QVERIFY(tile);
        // Set as a property instead of being written into the QML text, so that characters in the
        // name need no escaping.
        tile->setProperty("title", title);
        auto *name = tile->property("nameText").value<QQuickItem *>();
        QVERIFY(name);
        // Whether a text is cut is known only after it has been laid out, so the check is retried.
        QTRY_COMPARE(name->property("truncated").toBool(), cut);
        auto *tip = name->findChild<QQuickItem *>(QStringLiteral("truncatedTextToolTip"));
        QVERIFY(tip);
        const QPoint over = name->mapToScene(QPointF(name->width() / 2, name->height() / 2)).toPoint();
        // Two moves, the first three pixels to the left, make the pointer actually travel over the
        // name; a single move to a place where it already is might bring no hover event.
        QTest::mouseMove(shown.window.get(), over - QPoint(3, 0));
        QTest::mouseMove(shown.window.get(), over);
        QTRY_COMPARE(tip->property("hovered").toBool(), cut);
        if (cut) {
            // The tooltip object is made on demand: there is none until a cut name is hovered, and
            // a name that fits never gets one. It appears after a delay, hence the longer timeout
            // on its visibility.
            QTRY_VERIFY(tip->property("toolTip").value<QObject *>());
            auto *toolTip = tip->property("toolTip").value<QObject *>();
            QTRY_VERIFY_WITH_TIMEOUT(toolTip->property("visible").toBool(), 5000);
            QCOMPARE(toolTip->property("text").toString(), title);
        } else {
            QVERIFY(!tip->property("toolTip").value<QObject *>());
        }
    }

    // A tap on the picture opens the artist's page with the artist's tracks
    // and albums; a right click on the name opens the six-entry menu of the
    // artist's tracks; a left click on the name does nothing.
    void artistTileTapAndMenu()
    {
        Shown shown = showTab("ArtistsScreen");
        QVERIFY(shown.root);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY(!visibleItems(shown.root, QStringLiteral("artistItem")).isEmpty());
        // QTRY_VERIFY evaluates the expression again until it is true, so the lambda searches the
        // current delegates each time and the assignment keeps the tile found by the last search.
        QTRY_VERIFY((tile = [&]() -> QQuickItem * {
            for (QQuickItem *item : visibleItems(shown.root, QStringLiteral("artistItem"))) {
                if (item->property("name").toString() == QStringLiteral("Deleting"))
                    return item;
            }
            return nullptr;
        }()));
        // Centres of the tile's two parts: half of 142 is 71 across, the picture's centre is 71
        // down, and the name strip begins at 142 and is 36 high, so its centre is 142 + 18 = 160
        // down.
        const QPoint name = tile->mapToScene(QPointF(71, 142 + 18)).toPoint();
        const QPoint picture = tile->mapToScene(QPointF(71, 71)).toPoint();
        Router &router = Router::instance();
        const QString before = router.location();

        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, name);
        // That nothing happens cannot be waited for, so the case gives an unwanted navigation 200
        // ms to show up before it compares.
        QTest::qWait(200);
        QCOMPARE(router.location(), before);

        QTest::mouseClick(shown.window.get(), Qt::RightButton, {}, name);
        QObject *menu = nullptr;
        // The menu appears only after its tracks have been read, so it is polled for. It is
        // recognised by having both an entries and a callback property, since it is looked up
        // among all the tile's descendants without a name.
        QTRY_VERIFY((menu = [&]() -> QObject * {
            for (QObject *child : tile->findChildren<QObject *>()) {
                if (child->property("entries").isValid() && child->property("callback").isValid())
                    return child;
            }
            return nullptr;
        }()));
        QCOMPARE(menu->property("entries").toList().size(), 6);
        auto *actions = tile->property("actions").value<NameItemActions *>();
        QVERIFY(actions);
        // The QPointer becomes null when the menu object is deleted. Waiting for that makes sure
        // that the closing menu cannot swallow the click on the picture that follows.
        QPointer<QObject> dismissed(menu);
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!dismissed);
        QCOMPARE(router.location(), before);

        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, picture);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/artist"));
        // The route carries the page's data with it. The cast gives null if the route holds
        // another kind of extra, and the sizes must match the fixture: four tracks on three
        // albums.
        auto *extra = qobject_cast<ArtistPathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->artist.artist(), QStringLiteral("Deleting"));
        QCOMPARE(extra->tracks.size(), 4);
        QCOMPARE(extra->albums.size(), 3);
        router.pop();
    }

    // The menus read the item's tracks; an unknown name opens none.
    void menusReadTheTracks()
    {
        NameItemActions artist;
        // prepareMenu() gives a positive id that provider() turns into the menu's tracks, or -1
        // when the name is not in the library. The first object keeps its default kind, which
        // looks up artists; genres need setKind() before the call.
        int menu = testsupport::waitFor(artist.prepareMenu(QStringLiteral("Deleting")));
        QVERIFY(menu > 0);
        QCOMPARE(artist.provider(menu)->tracks().size(), 4);
        QCOMPARE(testsupport::waitFor(artist.prepareMenu(QStringLiteral("Nobody at all"))), -1);
        NameItemActions genre;
        genre.setKind(LibraryNamesModel::Kind::Genres);
        menu = testsupport::waitFor(genre.prepareMenu(QStringLiteral("Jazz")));
        QVERIFY(menu > 0);
        QCOMPARE(genre.provider(menu)->tracks().size(), 2);
    }

    // A genre's name breaks between words only: a word too long for the
    // card makes the font smaller, not a line of its own.
    void genreNameBreaksBetweenWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines");
        QTest::newRow("one long word") << QStringLiteral("Soundtrack") << 1;
        QTest::newRow("two long words") << QStringLiteral("Soundtrack Soundtrack") << 2;
    }
    void genreNameBreaksBetweenWords()
    {
        QFETCH(QString, name);
        QFETCH(int, lines);
        // The name is pasted into a QML string literal, so test names must not hold quotes or
        // backslashes. The card is the whole view, at its normal size of 142 by 142.
        Shown shown = show(QByteArray("import QtQuick\nimport Sonarell.LibraryScreens\nGenreItem { title: \"")
                               + name.toUtf8() + "\" }\n",
                           142, 142);
        QVERIFY(shown.root);
        auto *text = shown.root->property("nameText").value<QQuickItem *>();
        QVERIFY(text);
        // The line count alone could also be met by cutting the text, so the case checks as well
        // that nothing is truncated and that the widest line fits, with half a unit for rounding.
        QTRY_COMPARE(text->property("lineCount").toInt(), lines);
        QVERIFY(!text->property("truncated").toBool());
        // The text fits the card's width.
        QVERIFY2(text->property("contentWidth").toReal() <= text->width() + 0.5,
                 qPrintable(QStringLiteral("%1 > %2").arg(text->property("contentWidth").toReal()).arg(text->width())));
    }

    // A genre card opens the genre's page, which carries the genre colours.
    void genreTileOpens()
    {
        Shown shown = showTab("GenresScreen");
        QVERIFY(shown.root);
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = [&]() -> QQuickItem * {
            for (QQuickItem *item : visibleItems(shown.root, QStringLiteral("genreItem"))) {
                if (item->property("name").toString() == QStringLiteral("Jazz"))
                    return item;
            }
            return nullptr;
        }()));
        // The tile's colour must come from the same rule as genre_colors::color(), so that tab and
        // page show one genre in one colour.
        QCOMPARE(tile->property("color").value<QColor>(), genre_colors::color(QStringLiteral("Jazz")));
        QTest::mouseClick(shown.window.get(), Qt::LeftButton, {}, tile->mapToScene(QPointF(71, 71)).toPoint());
        Router &router = Router::instance();
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/genre"));
        auto *extra = qobject_cast<GenrePathExtra *>(router.snapshot().extra.data());
        QVERIFY(extra);
        QCOMPARE(extra->tracks.size(), 2);
        QCOMPARE(*extra->palette, genre_colors::palette());
        router.pop();
    }

    // The artist page's subtitle for A albums and T tracks.
    void artistSubtitle_data()
    {
        QTest::addColumn<int>("albums");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("text");
        QTest::newRow("1, 1") << 1 << 1 << "1 album and 1 track";
        QTest::newRow("1, 5") << 1 << 5 << "1 album and 5 tracks";
        QTest::newRow("3, 1") << 3 << 1 << "3 albums and 1 track";
        QTest::newRow("3, 5") << 3 << 5 << "3 albums and 5 tracks";
    }
    void artistSubtitle()
    {
        QFETCH(int, albums);
        QFETCH(int, tracks);
        QFETCH(QString, text);
        const Localization &texts = Localization::instance();
        // The first condition that holds decides: both singular, one album, one track, then the
        // general form. The templates carry their placeholders in quotation marks, as "N" or "M",
        // and the marks are replaced along with the letter.
        const QString expected = albums == 1 && tracks == 1 ? texts.ONE_ALBUM_ONE_TRACK
            : albums == 1 ? QString(texts.ONE_ALBUM_N_TRACKS).replace("\"N\"", QString::number(tracks))
            : tracks == 1 ? QString(texts.N_ALBUMS_ONE_TRACK).replace("\"N\"", QString::number(albums))
            : QString(texts.M_ALBUMS_AND_N_TRACKS).replace("\"M\"", QString::number(albums)).replace("\"N\"", QString::number(tracks));
        // Checked twice: against the templates, which shows that the right one was chosen, and
        // against the literal text, which would reveal a mistake made in the templates or in the
        // expression above.
        QCOMPARE(ArtistScreenModel::countsText(albums, tracks), expected);
        QCOMPARE(ArtistScreenModel::countsText(albums, tracks), text);
    }

    // The artist page: its title, counts, four actions and two tabs; when
    // the tracks of one album are deleted elsewhere, that album leaves the
    // albums tab; when the last track goes, the page leaves.
    void artistPageFollowsTheLibrary()
    {
        Router &router = Router::instance();
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library(), {QStringLiteral("Deleting")}));
        QCOMPARE(router.location(), QStringLiteral("/media-library/artist"));
        Shown shown = showPage("Sonarell.ArtistScreen", "ArtistScreen");
        QVERIFY(shown.root);
        auto *model = shown.root->property("artist").value<ArtistScreenModel *>();
        QVERIFY(model);
        QQuickItem *hero = visibleItems(shown.root, "artistHero").value(0);
        QVERIFY(hero);
        QCOMPARE(hero->property("title").toString(), QStringLiteral("Deleting"));
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("3 albums and 4 tracks"));
        QCOMPARE(hero->property("tabCount").toInt(), 2);
        QStringList icons;
        // The actions are in two groups, and the expected list holds the header's first and the
        // band's after it, each in visual child order.
        for (QQuickItem *button : visibleItems(shown.root, "headerAction"))
            icons << button->property("iconName").toString();
        for (QQuickItem *button : visibleItems(shown.root, "bandAction"))
            icons << button->property("iconName").toString();
        QCOMPARE(icons, QStringList({"play_arrow", "shuffle", "playlist_play", "playlist_add_check"}));
        QTRY_COMPARE(visibleItems(shown.root, "albumItem").size(), 3);
        for (QQuickItem *tile : visibleItems(shown.root, "albumItem"))
            QCOMPARE(tile->property("outlined").toBool(), true);

        // "Gone Album" loses its only track elsewhere.
        testsupport::waitFor(library().database().deleteTrack(*library().lookupTrack({QStringLiteral("/nowhere/del-3.flac")})));
        populate();
        QTRY_COMPARE(model->albumCount(), 2);
        QCOMPARE(model->count(), 3);
        QTRY_COMPARE(visibleItems(shown.root, "albumItem").size(), 2);
        for (QQuickItem *tile : visibleItems(shown.root, "albumItem"))
            QVERIFY(tile->property("album").toString() != QStringLiteral("Gone Album"));
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("2 albums and 3 tracks"));

        // The rest go while another page covers the artist's: only the
        // artist's page leaves; the page on top and the tab under it stay.
        QVERIFY(router.push(QStringLiteral("/settings")));
        QSignalSpy emptied(model, &TracksPageModel::emptied);
        for (const char *uri : {"/nowhere/del-1.flac", "/nowhere/del-2.flac", "/nowhere/del-4.flac"})
            testsupport::waitFor(library().database().deleteTrack(*library().lookupTrack({QString::fromLatin1(uri)})));
        populate();
        QTRY_COMPARE(emptied.count(), 1);
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        QCOMPARE(router.stack().size(), 2);
        QCOMPARE(router.stack().first().path, QStringLiteral("/media-library/artists"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/media-library/artists"));

        // Put them back for the other cases.
        testsupport::waitFor(library().database().insertTracks({
            makeTrack("/nowhere/del-1.flac", "One", "Kept Album", {"Deleting"}, {"Rock"}, 1),
            makeTrack("/nowhere/del-2.flac", "Two", "Kept Album", {"Deleting"}, {"Rock"}, 2),
            makeTrack("/nowhere/del-3.flac", "Three", "Gone Album", {"Deleting"}, {"Jazz"}, 3),
            makeTrack("/nowhere/del-4.flac", "Four", "Other Album", {"Deleting"}, {"Jazz"}, 4)}));
        populate();
    }

    // The genre page: its colour card, the count, four actions; it carries
    // the two genre colours in both designs, and leaves when emptied.
    void genrePage_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("Material 2") << 2;
        QTest::newRow("Material 3") << 3;
    }
    void genrePage()
    {
        QFETCH(int, standard);
        useTheme(standard);
        Router &router = Router::instance();
        // Puts the genres tab under the page in place of the artists tab that init() chose, as
        // when a genre is opened from its own tab.
        router.go(QStringLiteral("/media-library/genres"));
        testsupport::waitFor(LibraryNavigation::navigateToGenre(library(), {QStringLiteral("Jazz")}));
        QCOMPARE(router.location(), QStringLiteral("/media-library/genre"));
        Shown shown = showPage("Sonarell.GenreScreen", "GenreScreen");
        QVERIFY(shown.root);
        auto *model = shown.root->property("genre").value<GenreScreenModel *>();
        QVERIFY(model);
        QQuickItem *hero = visibleItems(shown.root, "genreHero").value(0);
        QCOMPARE(hero->property("title").toString(), QStringLiteral("Jazz"));
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("2 tracks"));
        QCOMPARE(model->palette().toList().size(), 2);
        QCOMPARE(model->palette().toList().at(1).value<QColor>(), QColor(117, 117, 117));
        QTRY_COMPARE(visibleItems(shown.root, "genreColourCard").size(), 1);
        QCOMPARE(visibleItems(shown.root, "genreColourCard").first()->property("color").value<QColor>(),
                 genre_colors::color(QStringLiteral("Jazz")));
        QCOMPARE(visibleItems(shown.root, "genreScreenName").first()->property("textFormat").toInt(),
                 int(Qt::PlainText));

        GenreScreenModel single;
        // The genre itself is given no tracks; the single track in the second argument is what
        // makes the subtitle use the singular text.
        single.setGenre(Genre(QStringLiteral("One"), {}), {library().tracks().first()});
        QCOMPARE(single.subtitle(), Localization::instance().ONE_TRACK);
        GenreScreenModel nameless;
        nameless.setGenre(Genre(), {});
        QCOMPARE(nameless.title(), QStringLiteral("Unknown Genre"));
        // A genre without a name hashes to 0, which is raised to 1, and 1 % 19 = 1 picks the
        // second swatch.
        QCOMPARE(nameless.color(), genre_colors::swatches().at(1));
        router.pop();
    }

    // Pictures on: the picture buttons show; the picture comes from the
    // service. Edit with a picture shows it; a text file is refused with a
    // message and the picture stays; choosing nothing changes nothing;
    // removing shows the default picture.
    void pictureButtons()
    {
        Router &router = Router::instance();
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library(), {QStringLiteral("Band 1")}));
        Shown shown = showPage("Sonarell.ArtistScreen", "ArtistScreen");
        auto *model = shown.root->property("artist").value<ArtistScreenModel *>();
        QTRY_COMPARE(visibleItems(shown.root, "artistPictureActions").size(), 1);
        // The request carries the name in lower case. The case asks for exactly one request here
        // and checks the same count again at its end, so no later step may have gone to the
        // service for this artist.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.count(QStringLiteral("band 1")) == 1, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(readAll(pictureFor("Band 1")), png(Qt::blue), kTimeout);
        QQuickItem *picture = visibleItems(shown.root, "artistPicture").value(0);
        QVERIFY(picture);
        // 1 is the value of Image.Ready in Qt Quick, so this waits until the picture is decoded
        // and not just until its address is set.
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1, kTimeout);

        // Nothing chosen: nothing happens.
        m_picker.file.reset();
        // An empty result means that nobody chose a file, which differs from any Outcome: no file
        // was looked at and no message is due.
        QCOMPARE(testsupport::waitFor(model->edit()), std::nullopt);
        QCOMPARE(readAll(pictureFor("Band 1")), png(Qt::blue));
        QVERIFY(m_picker.filters.value(0).startsWith(Localization::instance().PICK_IMAGE_FILES + QStringLiteral(" (")));
        QVERIFY(m_picker.filters.value(0).contains(QStringLiteral("*.jpg")));
        // Both spellings are offered, since name filters can be case sensitive and would then hide
        // files with capital extensions.
        QVERIFY(m_picker.filters.value(0).contains(QStringLiteral("*.JPG")));

        // A picture: it becomes the artist's, and the page shows it.
        const QString chosen = m_env.dir.filePath(QStringLiteral("chosen.png"));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::yellow, 40));
        // Closing writes out what is still buffered; otherwise edit() could read a file that is
        // incomplete.
        file.close();
        m_picker.file = chosen;
        const QString before = model->cover();
        QCOMPARE(testsupport::waitFor(model->edit()), std::optional<Outcome>(Outcome::done));
        QCOMPARE(readAll(pictureFor("Band 1")), png(Qt::yellow, 40));
        // The cover address has to change along with the file. An Image loads again only when its
        // source differs, so under the old address the page would go on showing the old picture.
        QVERIFY(model->cover() != before);
        QTRY_COMPARE(picture->property("source").toString(), model->cover());
        QTRY_COMPARE_WITH_TIMEOUT(picture->property("status").toInt(), 1, kTimeout);

        // Text named .jpg: refused with a message; the picture stays.
        const QString text = m_env.dir.filePath(QStringLiteral("text.jpg"));
        QFile notes(text);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture at all");
        notes.close();
        m_picker.file = text;
        // The .jpg name passes the filter, so the refusal has to come from the file's content.
        // edit() must leave the stored picture alone in that case.
        QCOMPARE(testsupport::waitFor(model->edit()), std::optional<Outcome>(Outcome::notAnImage));
        // One message in total, which also shows that the two earlier calls opened no dialog.
        QCOMPARE(m_presenter.kinds, QStringList({"message"}));
        QCOMPARE(readAll(pictureFor("Band 1")), png(Qt::yellow, 40));

        // Removed: the default picture, and no request for it.
        QCOMPARE(testsupport::waitFor(model->remove()), Outcome::done);
        const QString key = CoverResolver::itemKey(model->artist());
        model->cover();
        // Both sides are paths: after removal the artist's key has to resolve to the same file as
        // the default picture.
        QCOMPARE(testsupport::waitFor(CoverResolver::instance().resolveFile(key)),
                 testsupport::waitFor(pictures().getDefaultFile()));
        QCOMPARE(m_server.count(QStringLiteral("band 1")), 1);
        router.pop();
    }

    // Pictures off: no picture buttons, and nothing asked of the service,
    // whatever the tab and the page show.
    void picturesOff()
    {
        m_pictures = false;
        // The record of requests grows over all cases, so only the difference counts. The case
        // takes the number before anything is shown and expects the same one at the end.
        const int asked = int(m_server.queries.size());
        {
            Shown tab = showTab("ArtistsScreen");
            QTRY_VERIFY(visibleItems(tab.root, "artistItem").size() >= 4);
            QTest::qWait(300);
        }
        testsupport::waitFor(LibraryNavigation::navigateToArtist(library(), {QStringLiteral("Band 3")}));
        Shown shown = showPage("Sonarell.ArtistScreen", "ArtistScreen");
        // The picture is awaited first, so the missing buttons are judged on a page that is really
        // up and not on one still loading. The waits of 300 ms give an unwanted request time to
        // arrive.
        QTRY_VERIFY(!visibleItems(shown.root, "artistPicture").isEmpty());
        QCOMPARE(visibleItems(shown.root, "artistPictureActions").size(), 0);
        QTest::qWait(300);
        QCOMPARE(int(m_server.queries.size()), asked);
        Router::instance().pop();
    }

    // Both tabs and both pages under Xvfb, light and dark, saved into the
    // build folder's screenshots; the genre card is drawn in its swatch and
    // the artist picture is round.
    void screenshots()
    {
        // The checks read pixels of a grabbed window, which needs a platform that really draws
        // one.
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("pictures are taken under Xvfb (tst_artists_genres_screenshots)");
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        Router &router = Router::instance();
        for (const auto &[mode, suffix] : {std::pair{ThemeMode::light, "light"}, std::pair{ThemeMode::dark, "dark"}}) {
            // Comes before the views of this round, since a window takes its background colour
            // from the theme when it is opened.
            useTheme(2, mode);
            {
                Shown tab = showTab("ArtistsScreen", 1000, 600);
                QTRY_VERIFY(visibleItems(tab.root, "artistItem").size() >= 6);
                // Pictures load in the background and tiles may still be fading in; a fixed wait
                // lets both finish before the grab.
                QTest::qWait(1500);
                const QImage image = tab.window->grabWindow();
                QVERIFY(image.save(QStringLiteral("%1/artists_tab_%2.png").arg(folder, suffix)));
                // A tile's picture is round: its corner shows the background.
                QQuickItem *tile = visibleItems(tab.root, "artistItem").first();
                // The picture's circle has its centre at (71, 71) and a radius of 71. The point
                // (3, 3) lies about 96 from the centre, so it is outside the circle and must show
                // the window's background. Scene coordinates are used as image pixels, which holds
                // at a device pixel ratio of 1.
                const QPointF corner = tile->mapToScene(QPointF(3, 3));
                QVERIFY(near(image.pixelColor(corner.toPoint()), Layouts::instance().theme()->scaffoldBackgroundColor()));
            }
            {
                Shown tab = showTab("GenresScreen", 1000, 600);
                QTRY_VERIFY(visibleItems(tab.root, "genreItem").size() >= 4);
                QTest::qWait(500);
                const QImage image = tab.window->grabWindow();
                QVERIFY(image.save(QStringLiteral("%1/genres_tab_%2.png").arg(folder, suffix)));
                for (QQuickItem *tile : visibleItems(tab.root, "genreItem")) {
                    const QPointF at = tile->mapToScene(QPointF(6, 6));
                    // The expected colour is worked out from each tile's own name, so a card drawn
                    // with its neighbour's colour would fail.
                    const QColor swatch = genre_colors::color(tile->property("name").toString());
                    QVERIFY2(near(image.pixelColor(at.toPoint()), swatch),
                             qPrintable(image.pixelColor(at.toPoint()).name() + " " + swatch.name()));
                }
            }
            testsupport::waitFor(LibraryNavigation::navigateToArtist(library(), {QStringLiteral("Deleting")}));
            {
                Shown page = showPage("Sonarell.ArtistScreen", "ArtistScreen");
                // Exactly three albums, which depends on artistPageFollowsTheLibrary() having put
                // back the tracks it deleted.
                QTRY_VERIFY(visibleItems(page.root, "albumItem").size() == 3);
                QTest::qWait(1500);
                QVERIFY(page.window->grabWindow().save(QStringLiteral("%1/artist_page_%2.png").arg(folder, suffix)));
            }
            // The view is gone by now, as its scope has ended, so the page is not taken away under
            // a window that still shows it. The pop also makes the dark round start from the same
            // stack as the light one.
            router.pop();
            testsupport::waitFor(LibraryNavigation::navigateToGenre(library(), {QStringLiteral("Rock")}));
            {
                Shown page = showPage("Sonarell.GenreScreen", "GenreScreen");
                QTRY_VERIFY(!visibleItems(page.root, "genreColourCard").isEmpty());
                QTest::qWait(1000);
                const QImage image = page.window->grabWindow();
                QVERIFY(image.save(QStringLiteral("%1/genre_page_%2.png").arg(folder, suffix)));
                QQuickItem *card = visibleItems(page.root, "genreColourCard").first();
                // Ten units in from the left edge at half height, on the card's surface and away
                // from its corners.
                const QPointF at = card->mapToScene(QPointF(10, card->height() / 2));
                QVERIFY2(near(image.pixelColor(at.toPoint()), genre_colors::color(QStringLiteral("Rock"))),
                         qPrintable(image.pixelColor(at.toPoint()).name()));
            }
            router.pop();
        }
    }
};

QTEST_MAIN(TestArtistsGenres)
#include "tst_artists_genres.moc"
