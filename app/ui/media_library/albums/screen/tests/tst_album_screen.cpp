// The album page over a real library scanned from the fixtures (an album of
// four tracks, three with an embedded cover), the real coordinator on the
// null audio output and the page in a real (offscreen) window.

#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/state/selection.h"
#include "app/ui/media_library/albums/screen/album_screen_model.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/media_library/track_menu_provider.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/router/router.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/rendering.h"
#include "app/utils/window/tests/test_helpers.h"
#include "app/utils/library_chrome/track_menu_providers.h"
#include "testing/library_covers.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_AlbumScreenPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Track;
using namespace mediaplayertest;

namespace {
// Answers every dialog with `answer` on the next turn of the event loop.
class FakePresenter : public DialogPresenter
{
public:
    QStringList kinds;
    QVariant answer = true;
    void open(int id, const QString &kind, const QVariantMap &) override
    {
        kinds << kind;
        QTimer::singleShot(0, &Dialogs::instance(), [id, result = answer] { Dialogs::instance().finish(id, result); });
    }
    bool closeTop() override { return false; }
};

Track makeTrack(const QString &uri, const QString &title, qint64 number, QStringList artists = {})
{
    medialibrary::Track::Fields fields;
    fields.uri = uri;
    fields.title = title;
    fields.trackNumber = number;
    fields.artists = std::move(artists);
    return Track(fields);
}

QStringList urisOf(const QList<Playable> &playables)
{
    QStringList uris;
    for (const Playable &playable : playables)
        uris << playable.uri;
    return uris;
}
} // namespace

class TestAlbumScreen : public QObject
{
    Q_OBJECT

    Environment m_env;
    std::vector<std::unique_ptr<Theme>> m_themes;
    QQuickView m_view;
    FakePresenter m_presenter;
    QList<std::pair<QString, QString>> m_messages;

    void useTheme(int standard, int variant = 0)
    {
        auto theme = makeTheme(variant, standard, 0, 0);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    void useLibraryCovers()
    {
        testsupport::useLibraryCovers();
        CoverResolver::instance().clear();
    }

    QQuickItem *screen() const { return m_view.rootObject(); }
    AlbumScreenModel *model() const
    {
        return qobject_cast<AlbumScreenModel *>(screen()->property("album").value<QObject *>());
    }
    // Items by name along the visual tree (view delegates have no object
    // parent).
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    static void collectAll(QQuickItem *item, QList<QQuickItem *> &out)
    {
        for (QQuickItem *child : item->childItems()) {
            out << child;
            collectAll(child, out);
        }
    }
    QQuickItem *find(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(screen(), QLatin1String(name), found);
        return found.isEmpty() ? screen()->findChild<QQuickItem *>(QLatin1String(name)) : found.first();
    }
    QList<QQuickItem *> findAll(const char *name) const
    {
        QList<QQuickItem *> found;
        collect(screen(), QLatin1String(name), found);
        found.removeIf([](QQuickItem *item) { return !item->isVisible(); });
        return found;
    }

    // The album of the tagged fixtures (the WAV file, without an album
    // artist, makes an album of its own).
    medialibrary::Album fixtureAlbum() const
    {
        for (const medialibrary::Album &album : ApplicationMediaLibrary::instance().albums()) {
            if (album.albumArtist() == QStringLiteral("Fixture Band"))
                return album;
        }
        return {};
    }

    // The album of the WAV file alone.
    medialibrary::Album soloAlbum() const
    {
        for (const medialibrary::Album &album : ApplicationMediaLibrary::instance().albums()) {
            if (album.albumArtist() == QStringLiteral("First Artist"))
                return album;
        }
        return {};
    }

    bool openFixtureAlbum() { return openAlbum(fixtureAlbum()); }

    // Opens the album from the albums tab as a tile does, and shows the
    // pushed page; false when no page was pushed.
    bool openAlbum(const medialibrary::Album &album)
    {
        Router &router = Router::instance();
        screen()->setProperty("page", QVariant());
        router.go(QStringLiteral("/media-library/albums"));
        testsupport::waitFor(LibraryNavigation::navigateToAlbum(
            ApplicationMediaLibrary::instance(), {album.album(), album.albumArtist(), album.year()}));
        if (router.location() != QStringLiteral("/media-library/album"))
            return false;
        QObject *page = router.homePagesList().constLast().value<QObject *>();
        screen()->setProperty("page", QVariant::fromValue(page));
        return model()->extra() == router.snapshot().extra.data();
    }

    AlbumPathExtra *topExtra() const
    {
        return qobject_cast<AlbumPathExtra *>(Router::instance().snapshot().extra.data());
    }

    // The visible cell views of a row.
    QList<QQuickItem *> cellsOf(int row) const
    {
        QList<QQuickItem *> cells;
        for (QQuickItem *cell : findAll("albumTrackCell")) {
            if (cell->property("row").toInt() == row)
                cells << cell;
        }
        return cells;
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.dir.filePath(QStringLiteral("data"))));
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        testsupport::waitFor(MediaPlayer::instance().ensureInitializedPlayer(std::chrono::microseconds(0)));
        Dialogs::instance().setPresenter(&m_presenter);
        TrackMenus::setMessagePresenter([this](QString title, QString text) -> QCoro::Task<> {
            m_messages << std::pair{title, text};
            co_return;
        });
        useLibraryCovers();
        useTheme(2);
        QCOMPARE(fixtureAlbum().album(), QStringLiteral("Fixture Album"));

        m_view.engine()->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        QFile file(m_env.dir.filePath(QStringLiteral("Page.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Sonarell.AlbumScreen\nAlbumScreen {}\n");
        file.close();
        m_view.setSource(QUrl::fromLocalFile(file.fileName()));
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        m_view.resize(1280, 800);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    void init()
    {
        m_messages.clear();
        m_presenter.kinds.clear();
        LibraryNavigation::resetPaletteProvider();
        useTheme(2);
    }

    // The mobile page in a phone-shaped window: it opens 192 (Material 2)
    // or 72 (Material 3) down and cannot be scrolled; after the fast and the
    // medium durations it is at the top and scrolls. The tracks are a section
    // of its one scroll view.
    void mobileHeroIntro_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<qreal>("offset");
        QTest::newRow("m2") << 2 << "m2mobile" << 192.0;
        QTest::newRow("m3") << 3 << "m3mobile" << 72.0;
    }
    void mobileHeroIntro()
    {
        QFETCH(int, standard);
        QFETCH(QString, layout);
        QFETCH(qreal, offset);
        m_view.resize(412, 915);
        QVERIFY(openFixtureAlbum());
        auto theme = makeTheme(2, standard, 300, 150);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
        QTRY_VERIFY(find(qPrintable(layout)));
        QQuickItem *flickable = find("heroFlickable");
        QVERIFY(flickable);
        QCOMPARE(flickable->property("contentY").toReal(), offset);
        QVERIFY(!flickable->property("interactive").toBool());
        QTRY_VERIFY(flickable->property("interactive").toBool());
        QCOMPARE(flickable->property("contentY").toReal(), 0.0);
        // The four tracks are rows of the page's scroll view.
        QTRY_COMPARE(findAll("mobileItemRow").size(), 4);
        QQuickItem *stack = find("heroTabStack");
        QVERIFY(stack->height() >= 4 * 73);
        m_view.resize(1280, 800);
    }

    // The scroll listener: the details and header buttons (Material 2) show
    // above 36, the hero counts as in view above its limit (504 at 412 × 915).
    void mobileHeroThresholds()
    {
        m_view.resize(412, 915);
        QVERIFY(openFixtureAlbum());
        auto theme = makeTheme(2, 2, 30, 10);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
        QTRY_VERIFY(find("m2mobile"));
        QQuickItem *layout = find("m2mobile");
        QQuickItem *flickable = find("heroFlickable");
        QTRY_VERIFY(layout->property("listening").toBool());
        const auto at = [flickable](qreal y) { flickable->setProperty("contentY", y); };
        at(35);
        QVERIFY(layout->property("detailsVisible").toBool());
        at(36);
        QVERIFY(!layout->property("detailsVisible").toBool());
        at(503);
        QVERIFY(layout->property("heroVisible").toBool());
        at(504);
        QVERIFY(!layout->property("heroVisible").toBool());
        at(0);
        QVERIFY(layout->property("heroVisible").toBool());
        QVERIFY(layout->property("detailsVisible").toBool());
        m_view.resize(1280, 800);
    }

    // Where the five actions go: Material 2 puts two at the header's seam
    // and three in the toolbar; Material 3 a pill and two round buttons in
    // the row under the title and two in the toolbar.
    void mobileActionPlacement()
    {
        m_view.resize(412, 915);
        QVERIFY(openFixtureAlbum());
        useTheme(2, 2);
        QTRY_VERIFY(find("m2mobile"));
        QTRY_COMPARE(findAll("headerAction").size(), 2);
        QCOMPARE(findAll("toolbarAction").size(), 3);
        QVERIFY(findAll("heroTabBar").isEmpty());
        useTheme(3, 2);
        QTRY_VERIFY(find("m3mobile"));
        QTRY_COMPARE(findAll("pillAction").size(), 1);
        QCOMPARE(findAll("roundAction").size(), 2);
        QCOMPARE(findAll("toolbarAction").size(), 2);
        m_view.resize(1280, 800);
    }

    // A subtitle of thousands of lines stays inside the Material 2 details
    // band (elided to the lines that fit) instead of running over the page.
    void mobileLongSubtitleStaysInTheBand()
    {
        m_view.resize(412, 915);
        useTheme(2, 2);
        screen()->setProperty("page", QVariant());
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("line %1").arg(i);
        const QList<Track> tracks{makeTrack(QStringLiteral("/l1.flac"), QStringLiteral("1"), 1)};
        model()->setAlbum(medialibrary::Album(QStringLiteral("Long"), lines.join(u'\n'), 2001, {}), tracks, std::nullopt);
        QTRY_VERIFY(find("m2mobile"));
        QTRY_VERIFY(find("albumHero")->property("subtitle").toString().size() > 10000);
        QQuickItem *subtitle = find("bandSubtitle");
        QVERIFY(subtitle);
        QQuickItem *band = find("detailsBand");
        QTRY_VERIFY(subtitle->property("lineCount").toInt() >= 1);
        const QRectF inBand = subtitle->mapRectToItem(band, QRectF(0, 0, subtitle->width(), subtitle->height()));
        QVERIFY2(inBand.bottom() <= band->height() - 16 + 0.5, qPrintable(QString::number(inBand.bottom())));
        QVERIFY(subtitle->property("lineCount").toInt() <= 3);
        m_view.resize(1280, 800);
    }

    // The page shows what the route brought: the album's title, its facts,
    // the five actions and one row per track.
    void opensWithTheAlbum()
    {
        QVERIFY(openFixtureAlbum());
        QQuickItem *hero = find("albumHero");
        QVERIFY(hero);
        QCOMPARE(hero->property("title").toString(), QStringLiteral("Fixture Album"));
        QCOMPARE(hero->property("subtitle").toString(), QStringLiteral("Fixture Band\n2021\n4 tracks"));
        QCOMPARE(hero->property("tabCount").toInt(), 1);
        QVERIFY(!find("heroTabBar")->isVisible());
        QTRY_COMPARE(find("albumTracksTable")->property("itemCount").toInt(), 4);
    }

    // The track table scrolls the application's way: a quick fling up to the
    // application's top speed that stops hard at the ends.
    void tableScrollsTheApplicationsWay()
    {
        QVERIFY(openFixtureAlbum());
        QQuickItem *table = find("albumTracksTable");
        QVERIFY(table);
        QList<QQuickItem *> inside;
        collectAll(table, inside);
        int scrollers = 0;
        for (QQuickItem *item : std::as_const(inside)) {
            if (!item->inherits("QQuickFlickable") || !item->property("interactive").toBool())
                continue;
            ++scrollers;
            const QByteArray name = item->objectName().toUtf8();
            QVERIFY2(item->property("flickDeceleration").toDouble() == 1400.0, name);
            QVERIFY2(item->property("maximumFlickVelocity").toDouble() == 64000.0, name);
        }
        QVERIFY(scrollers > 0);
    }

    // The five actions show their icons, drawn by the icon font, under both
    // Material standards: no icon name appears as words (the style would
    // upper-case a button's text), and a click leaves the keyboard focus
    // where it was.
    void actionsShowIcons_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("material 2") << 2;
        QTest::newRow("material 3") << 3;
    }
    void actionsShowIcons()
    {
        QFETCH(int, standard);
        useTheme(standard);
        QVERIFY(openFixtureAlbum());
        QTRY_COMPARE(findAll("headerAction").size(), 3);
        QList<QQuickItem *> buttons = findAll("headerAction");
        buttons << findAll("bandAction");
        QCOMPARE(buttons.size(), 5);
        QStringList icons;
        for (QQuickItem *button : std::as_const(buttons)) {
            const QString text = button->property("text").toString();
            QList<QQuickItem *> glyphs;
            collect(button, QStringLiteral("buttonIcon"), glyphs);
            QCOMPARE(glyphs.size(), 1);
            QQuickItem *glyph = glyphs.first();
            QVERIFY(glyph->isVisible());
            const QFont font = glyph->property("font").value<QFont>();
            QCOMPARE(font.family(), QStringLiteral("Material Icons"));
            QCOMPARE(font.capitalization(), QFont::MixedCase);
            icons << glyph->property("text").toString();
            // A label, where there is one, is the action's words, never the icon's name.
            QVERIFY2(text != glyph->property("text").toString(), qPrintable(text));
            // Nothing else inside the button draws the icon's name as words
            // (a label may be the same word as the icon, "Shuffle", but not
            // the ligature's name itself).
            const QString iconName = glyph->property("text").toString();
            QList<QQuickItem *> inside;
            collectAll(button, inside);
            for (QQuickItem *item : std::as_const(inside)) {
                if (item == glyph || !item->isVisible())
                    continue;
                const QString shown = item->property("text").toString();
                QVERIFY2(shown != iconName && shown != QString(iconName).replace(u'_', u' ')
                             && shown != iconName.toUpper(),
                         qPrintable(shown));
            }
            QCOMPARE(button->property("focusPolicy").toInt(), int(Qt::NoFocus));
        }
        QCOMPARE(icons, QStringList({"play_arrow", "shuffle", "playlist_play", "playlist_add_check", "delete"}));
        if (standard == 3) {
            // Material 3 labels its first three buttons with the actions' words.
            QList<QQuickItem *> labels;
            collect(buttons.first(), QStringLiteral("buttonLabel"), labels);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first()->property("text").toString(), model()->actionLabel(0));
            QCOMPARE(labels.first()->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }
    }

    // The root view makes the album route's page from this address.
    void pageAddress()
    {
        QQmlComponent component(m_view.engine(),
                                QUrl(QStringLiteral("qrc:/qt-project.org/imports/Sonarell/AlbumScreen/AlbumScreen.qml")));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }

    // Material 2 computes the colours of the album's cover before the push;
    // Material 3 asks for none and pushes none.
    void colours_data()
    {
        QTest::addColumn<int>("standard");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("Material 2") << 2 << true;
        QTest::newRow("Material 3") << 3 << false;
    }
    void colours()
    {
        QFETCH(int, standard);
        QFETCH(bool, coloured);
        useTheme(standard);
        QCOMPARE(rendering::isMaterial2(), standard == 2);
        // Material 2 takes the default: the colours of the album's cover.
        int asked = 0;
        if (!coloured) {
            LibraryNavigation::setPaletteProvider(
                [&asked](const medialibrary::MediaLibraryItem &) -> QCoro::Task<std::optional<QList<QColor>>> {
                    ++asked;
                    co_return QList<QColor>{Qt::green};
                });
        }
        QVERIFY(openFixtureAlbum());
        QCOMPARE(asked, 0);
        AlbumPathExtra *extra = topExtra();
        QVERIFY(extra);
        QCOMPARE(extra->palette.has_value(), coloured);
        QQuickItem *hero = find("albumHero");
        if (coloured) {
            // The embedded cover is a plain 0xC03020 square.
            QVERIFY(!extra->palette->isEmpty());
            const QColor first = extra->palette->first();
            QVERIFY2(first.red() > 150 && first.green() < 90 && first.blue() < 90, qPrintable(first.name()));
            QCOMPARE(hero->property("hasPalette").toBool(), true);
            QCOMPARE(hero->property("bandTarget").value<QColor>(), first);
        } else {
            QCOMPARE(hero->property("hasPalette").toBool(), false);
            QCOMPARE(hero->property("bandTarget").value<QColor>(),
                     Layouts::instance().theme()->appBar().backgroundColor);
        }
    }

    // The desktop subtitle counts the tracks the page holds.
    void subtitle_data()
    {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("none") << 0 << "Fixture Band\n2021\n0 tracks";
        QTest::newRow("one") << 1 << "Fixture Band\n2021\n1 track";
        QTest::newRow("three") << 3 << "Fixture Band\n2021\n3 tracks";
    }
    void subtitle()
    {
        QFETCH(int, tracks);
        QFETCH(QString, subtitle);
        QCOMPARE(Localization::instance().ONE_TRACK, QStringLiteral("1 track"));
        AlbumScreenModel model;
        model.setAlbum(fixtureAlbum(), ApplicationMediaLibrary::instance().tracks().mid(0, tracks), std::nullopt);
        QCOMPARE(model.desktopSubtitle(), subtitle);
        QCOMPARE(model.mobileSubtitle(), QStringLiteral("Fixture Band\n2021"));

        AlbumScreenModel unknown;
        unknown.setAlbum(medialibrary::Album({}, {}, 0, {}), {}, std::nullopt);
        QCOMPARE(unknown.title(), QStringLiteral("Unknown Album"));
        QCOMPARE(unknown.desktopSubtitle(), QStringLiteral("Unknown Artist\nUnknown Year\n0 tracks"));
        QCOMPARE(unknown.mobileSubtitle(), QString());
    }

    // Selecting a row publishes the old selection with its track added;
    // deselecting publishes it without.
    void selectionPublishesNewSets()
    {
        Selection &selection = Selection::instance();
        selection.clear();
        AlbumScreenModel model;
        const QList<Track> tracks{makeTrack(QStringLiteral("/s1.flac"), QStringLiteral("1"), 1),
                                  makeTrack(QStringLiteral("/s2.flac"), QStringLiteral("2"), 2)};
        model.setAlbum(fixtureAlbum(), tracks, std::nullopt);
        QSignalSpy changed(&selection, &Selection::changed);
        model.setSelected(1, true);
        model.setSelected(0, true);
        model.setSelected(0, true);
        QCOMPARE(selection.uris(), QStringList({"/s2.flac", "/s1.flac"}));
        QVERIFY(model.isSelected(0) && model.isSelected(1));
        model.setSelected(1, false);
        QCOMPARE(selection.uris(), QStringList({"/s1.flac"}));
        QVERIFY(!model.isSelected(1));
        QCOMPARE(changed.count(), 3);
        selection.clear();
    }

    // On mobile the rows become selectable once something is selected, and
    // the subtitle leaves out what is unknown.
    void mobileRowsSelectableOnlyWithSelection()
    {
        Selection &selection = Selection::instance();
        selection.clear();
        screen()->setProperty("page", QVariant());
        const QList<Track> tracks{makeTrack(QStringLiteral("/m1.flac"), QStringLiteral("1"), 1),
                                  makeTrack(QStringLiteral("/m2.flac"), QStringLiteral("2"), 2)};
        model()->setAlbum(medialibrary::Album(QStringLiteral("Mobile"), QString(), 2001, {}), tracks, std::nullopt);
        QQuickItem *table = find("albumTracksTable");
        const auto selectable = [table](int row) {
            QVariant result;
            QMetaObject::invokeMethod(table, "selectable", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, row));
            return result.toBool();
        };
        QVERIFY(selectable(0));
        useTheme(2, 2);
        QTRY_COMPARE(find("albumHero")->property("subtitle").toString(), QStringLiteral("2001"));
        QVERIFY(!selectable(0));
        selection.select(tracks.at(1));
        QVERIFY(selectable(0));
        selection.clear();
        QVERIFY(!selectable(1));
        useTheme(2);
    }

    // A track without a number shows 1 in its leading cell.
    void numberZeroShowsOne()
    {
        screen()->setProperty("page", QVariant());
        const QList<Track> tracks{makeTrack(QStringLiteral("/a.flac"), QStringLiteral("a"), 0),
                                  makeTrack(QStringLiteral("/b.flac"), QStringLiteral("b"), 7)};
        model()->setAlbum(fixtureAlbum(), tracks, std::nullopt);
        QCOMPARE(model()->data(model()->index(0), AlbumScreenModel::NumberRole).toLongLong(), 1);
        QCOMPARE(model()->data(model()->index(1), AlbumScreenModel::NumberRole).toLongLong(), 7);
        const auto shown = [this] {
            QStringList texts;
            for (QQuickItem *text : findAll("leadingText")) {
                if (!text->property("text").toString().isEmpty())
                    texts << text->property("text").toString();
            }
            texts.sort();
            return texts;
        };
        QTRY_COMPARE(shown(), QStringList({"1", "7"}));
    }

    // Tags are text, never markup: the title, the subtitle and the cells
    // show the characters as written.
    void markupShownLiterally()
    {
        screen()->setProperty("page", QVariant());
        const QList<Track> tracks{makeTrack(QStringLiteral("/m.flac"), QStringLiteral("<b>Bold</b>"), 1,
                                            {QStringLiteral("<i>Singer</i>")})};
        model()->setAlbum(medialibrary::Album(QStringLiteral("<b>Album</b>"), QStringLiteral("<i>Band</i>"), 1999, {}),
                          tracks, std::nullopt);
        QQuickItem *title = nullptr;
        QQuickItem *subtitle = nullptr;
        QTRY_VERIFY((title = find("heroTitle")) && (subtitle = find("heroSubtitle")));
        QCOMPARE(title->property("text").toString(), QStringLiteral("<b>Album</b>"));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(subtitle->property("text").toString(), QStringLiteral("<i>Band</i>\n1999\n1 track"));
        QCOMPARE(subtitle->property("textFormat").toInt(), int(Qt::PlainText));
        QList<QQuickItem *> cells;
        const auto shownTexts = [&] {
            cells = cellsOf(0);
            QStringList shown;
            for (QQuickItem *cell : cells)
                shown << cell->property("shownText").toString();
            shown.sort();
            return shown;
        };
        // Escaped before the styled text: the tags stay visible characters.
        QTRY_COMPARE(shownTexts(), QStringList({"&lt;b&gt;Bold&lt;/b&gt;", "&lt;i&gt;Singer&lt;/i&gt;"}));
        QQuickItem *label = cells.first()->findChild<QQuickItem *>(QStringLiteral("tappableTextLabel"));
        QVERIFY(label);
        QVERIFY(label->property("text").toString().contains(QStringLiteral("&lt;")));
    }

    // Tapping the third row opens the whole album at its third track.
    void tapThirdRowQueuesAlbum()
    {
        HookCounter hooks;
        QVERIFY(openFixtureAlbum());
        const QList<Track> tracks = topExtra()->tracks;
        QCOMPARE(tracks.size(), 4);
        // The title cell of the third row, once the table shows this album.
        QQuickItem *cell = nullptr;
        const auto titleCell = [&] {
            for (QQuickItem *item : cellsOf(2)) {
                if (item->property("shownText").toString() == tracks.at(2).title())
                    return item;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        QTRY_VERIFY((cell = titleCell()));
        // Right of the text, where no segment takes the press.
        const QPointF point = cell->mapToScene(QPointF(cell->width() - 4, cell->height() / 2));
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, point.toPoint());
        MediaPlayer &player = MediaPlayer::instance();
        QStringList expected;
        for (const Track &track : tracks)
            expected << track.uri();
        // The album first (a mix may follow it).
        QTRY_COMPARE_WITH_TIMEOUT(urisOf(player.state().playables).mid(0, expected.size()), expected, kTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(player.index(), qint64(2), kTimeout);
    }

    // A cover that never loads holds neither the navigation (bounded colour
    // step) nor the page (the cover view loads asynchronously). The album is
    // one whose cover nothing has looked up before.
    void neverLoadingCoverStillOpens()
    {
        const medialibrary::Album album = soloAlbum();
        QCOMPARE(album.album(), QStringLiteral("Fixture Album"));
        CoverResolver::Environment environment;
        environment.defaultCoverFile = []() -> QCoro::Task<QString> {
            QTimer never;
            never.setSingleShot(true);
            never.start(std::chrono::minutes(10));
            co_await qCoro(&never, &QTimer::timeout);
            co_return QString();
        };
        environment.coverFallback = [] { return false; };
        CoverResolver::instance().setEnvironment(std::move(environment));
        CoverResolver::instance().clear();

        QElapsedTimer clock;
        clock.start();
        QVERIFY(openAlbum(album));
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(!topExtra()->palette.has_value(),
                 topExtra()->palette ? qPrintable(topExtra()->palette->value(0).name()) : "");
        QTRY_COMPARE(find("albumTracksTable")->property("itemCount").toInt(), 1);
        QCOMPARE(find("albumHero")->property("title").toString(), QStringLiteral("Fixture Album"));
        QQuickItem *cover = find("albumCover");
        QVERIFY(cover);
        QTest::qWait(300);
        QCOMPARE(cover->property("status").toInt(), 2); // Image.Loading
        useLibraryCovers();
    }

    // Deleting from the row menu removes the row; deleting the rest with the
    // page's DELETE action leaves the page, back on the albums tab.
    void deletingTheLastTrackPops()
    {
        QVERIFY(openFixtureAlbum());
        AlbumScreenModel *album = model();
        QCOMPARE(album->count(), 4);
        QQuickItem *table = find("albumTracksTable");
        const QString doomed = m_env.files.value('E');
        int row = -1;
        for (int i = 0; i < album->count(); ++i) {
            if (album->tracks().at(i).uri() == doomed)
                row = i;
        }
        QVERIFY(row >= 0);
        QVERIFY(QMetaObject::invokeMethod(table, "popupMenuItemSelected", Q_ARG(int, row),
                                          Q_ARG(int, int(TrackMenuProvider::Action::delete_))));
        QTRY_COMPARE_WITH_TIMEOUT(album->count(), 3, kTimeout);
        QCOMPARE(m_presenter.kinds, QStringList({"confirmation"}));
        QVERIFY(!QFileInfo::exists(doomed));
        for (const Track &track : album->tracks())
            QVERIFY(track.uri() != doomed);
        QTRY_COMPARE(table->property("itemCount").toInt(), 3);
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/album"));

        QSignalSpy emptied(album, &AlbumScreenModel::emptied);
        QVERIFY(QMetaObject::invokeMethod(find("albumHero"), "triggerAction", Q_ARG(QVariant, 4)));
        QTRY_COMPARE_WITH_TIMEOUT(emptied.count(), 1, kTimeout);
        QCOMPARE(m_presenter.kinds.size(), 2);
        QCOMPARE(album->count(), 0);
        QCOMPARE(Router::instance().location(), QStringLiteral("/media-library/albums"));
        QVERIFY(m_messages.isEmpty());
    }

    // An album that empties while another page covers it (the library lost
    // its tracks in a scan) takes only its own page off the stack: the page
    // the user looks at stays, and so do the pages under the album.
    void emptiedAlbumRemovesOnlyItself()
    {
        const medialibrary::Album solo = soloAlbum();
        QVERIFY(!solo.album().isEmpty() || !solo.albumArtist().isEmpty());
        QVERIFY(openAlbum(solo));
        AlbumScreenModel *album = model();
        QCOMPARE(album->count(), 1);
        Router &router = Router::instance();
        QVERIFY(router.push(QStringLiteral("/settings")));
        QCOMPARE(router.stack().size(), 3);

        QSignalSpy emptied(album, &AlbumScreenModel::emptied);
        testsupport::waitFor(ApplicationMediaLibrary::instance().remove(album->tracks(), false));
        QTRY_COMPARE_WITH_TIMEOUT(emptied.count(), 1, kTimeout);
        QCOMPARE(router.location(), QStringLiteral("/settings"));
        const QList<RouteSnapshot> stack = router.stack();
        QCOMPARE(stack.size(), 2);
        QCOMPARE(stack.first().path, QStringLiteral("/media-library/albums"));
        QVERIFY(router.pop());
        QCOMPARE(router.location(), QStringLiteral("/media-library/albums"));
    }

    void cleanupTestCase()
    {
        Dialogs::instance().setPresenter(nullptr);
        TrackMenus::setMessagePresenter({});
        MediaPlayer::instance().dispose();
    }
};

QTEST_MAIN(TestAlbumScreen)
#include "tst_album_screen.moc"
