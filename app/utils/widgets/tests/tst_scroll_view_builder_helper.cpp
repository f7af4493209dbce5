// The layout data of the sectioned scroll views, by variant, sort, span and width.

#include "app/utils/window/rendering.h"
#include "app/utils/widgets/scroll_view_builder_helper.h"
#include "app/utils/window/tests/test_helpers.h"

#include <QtTest>

#include <cmath>

using namespace medialibrary;

class ScrollViewBuilderHelperTest : public QObject
{
    Q_OBJECT

private slots:
    // The variant column is cast to LayoutVariant: 0 is desktop and 2 is mobile. Tablet has no row
    // because it throws, see tabletThrows().
    void data_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("sort");
        QTest::addColumn<int>("spanSetting");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("span"); // 0: none
        QTest::addColumn<double>("itemWidth"); // -1: infinite (a list)
        QTest::addColumn<double>("itemHeight");
        QTest::addColumn<QString>("labelStyle");

        // The span setting is 2, yet the expected span is none: desktop does not read the setting.
        QTest::newRow("desktop album by album") << "album" << 0 << int(AlbumSortType::album) << 2 << 1200.0
                                                << 0 << 148.0 << 212.0 << "titleLarge";
        QTest::newRow("desktop album by year") << "album" << 0 << int(AlbumSortType::year) << 2 << 1200.0
                                               << 0 << 148.0 << 212.0 << "bodyLarge";
        // A setting of 1 makes a list on mobile only; here the tiles stay. Sorting by album artist
        // counts as a title, like sorting by album.
        QTest::newRow("desktop album by album artist") << "album" << 0 << int(AlbumSortType::albumArtist) << 1
                                                       << 1200.0 << 0 << 148.0 << 212.0 << "titleLarge";
        QTest::newRow("desktop artist by timestamp") << "artist" << 0 << int(ArtistSortType::timestamp) << 3
                                                     << 1200.0 << 0 << 142.0 << 178.0 << "bodyLarge";
        // Tracks are rows on desktop as well, with the row height of the variant, 52 here and 72
        // on mobile.
        QTest::newRow("desktop track by year") << "track" << 0 << int(TrackSortType::year) << 0 << 1200.0
                                               << 1 << -1.0 << 52.0 << "bodyLarge";
        QTest::newRow("mobile album span 2") << "album" << 2 << int(AlbumSortType::timestamp) << 2 << 400.0
                                             << 2 << 168.0 << 240.0 << "bodyLarge";
        // The list replaces the artist tile of 142 by 178 with an unbounded row 72 high.
        QTest::newRow("mobile artist span 1") << "artist" << 2 << int(ArtistSortType::artist) << 1 << 400.0
                                              << 1 << -1.0 << 72.0 << "titleLarge";
        // Setting 0 computes the span: (400 − 8) / (142 + 8) = 2.61, so 2 tiles.
        QTest::newRow("mobile genre fit 400 px") << "genre" << 2 << int(GenreSortType::genre) << 0 << 400.0
                                                 << 2 << 142.0 << 142.0 << "titleLarge";
        // (1000 − 8) / 150 = 6.61, so 6; the remainder is not rounded up, as a seventh tile would
        // not fit.
        QTest::newRow("mobile genre fit 1000 px") << "genre" << 2 << int(GenreSortType::timestamp) << 0 << 1000.0
                                                  << 6 << 142.0 << 142.0 << "bodyLarge";
        // A computed span of 1 is a list too.
        QTest::newRow("mobile album fit 300 px") << "album" << 2 << int(AlbumSortType::album) << 0 << 300.0
                                                 << 1 << -1.0 << 72.0 << "titleLarge";
        // Narrower than one tile: still one column, never 0.
        QTest::newRow("mobile genre fit narrow") << "genre" << 2 << int(GenreSortType::genre) << 0 << 100.0
                                                 << 1 << -1.0 << 72.0 << "titleLarge";
        // (0 − 8) / 150 is negative and rounds down to −1, which is raised to one column. This is
        // the case of no window and no screen.
        QTest::newRow("mobile genre fit no width") << "genre" << 2 << int(GenreSortType::genre) << 0 << 0.0
                                                   << 1 << -1.0 << 72.0 << "titleLarge";
        // A negative stored span is one column.
        QTest::newRow("mobile artist negative span") << "artist" << 2 << int(ArtistSortType::artist) << -3 << 400.0
                                                     << 1 << -1.0 << 72.0 << "titleLarge";
        // The setting of 0 is not passed on for tracks; their span of 1 is fixed.
        QTest::newRow("mobile track") << "track" << 2 << int(TrackSortType::title) << 0 << 400.0
                                      << 1 << -1.0 << 72.0 << "titleLarge";
    }

    void data()
    {
        QFETCH(QString, kind);
        QFETCH(int, variant);
        QFETCH(int, sort);
        QFETCH(int, spanSetting);
        QFETCH(double, width);
        QFETCH(int, span);
        QFETCH(double, itemWidth);
        QFETCH(double, itemHeight);
        QFETCH(QString, labelStyle);

        ScrollViewBuilderInputs inputs;
        inputs.variant = LayoutVariant(variant);
        inputs.screenWidth = width;
        ScrollViewBuilderHelperData data;
        // Each kind sets just its own sort order and span; the other inputs keep their defaults,
        // so a getter that read the wrong field would miss the expected values in some rows.
        if (kind == u"album") {
            inputs.albumSortType = AlbumSortType(sort);
            inputs.albumGridSpan = spanSetting;
            data = ScrollViewBuilderHelper::album(inputs);
        } else if (kind == u"artist") {
            inputs.artistSortType = ArtistSortType(sort);
            inputs.artistGridSpan = spanSetting;
            data = ScrollViewBuilderHelper::artist(inputs);
        } else if (kind == u"genre") {
            inputs.genreSortType = GenreSortType(sort);
            inputs.genreGridSpan = spanSetting;
            data = ScrollViewBuilderHelper::genre(inputs);
        } else {
            inputs.trackSortType = TrackSortType(sort);
            data = ScrollViewBuilderHelper::track(inputs);
        }
        // The three accessors look at the same optional: 0 in the table means empty, and 1 alone
        // means a list.
        QCOMPARE(data.hasSpan(), span != 0);
        QCOMPARE(data.spanOrZero(), span);
        QCOMPARE(data.isList(), span == 1);
        // The table writes an unbounded width as −1, a value no real tile has.
        if (itemWidth < 0)
            QVERIFY(std::isinf(data.itemWidth));
        else
            QCOMPARE(data.itemWidth, itemWidth);
        QCOMPARE(data.itemHeight, itemHeight);
        QCOMPARE(data.labelStyle, labelStyle);
    }

    // album() and track() look up the metrics themselves, genre() only inside grid(), so both ways
    // to the exception are covered.
    void tabletThrows()
    {
        ScrollViewBuilderInputs inputs;
        inputs.variant = LayoutVariant::tablet;
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, ScrollViewBuilderHelper::album(inputs));
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, ScrollViewBuilderHelper::genre(inputs));
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, ScrollViewBuilderHelper::track(inputs));
    }

    // QML's getters read the root theme (and the defaults before the
    // settings exist); a tablet theme gives the desktop layout, printed.
    void qmlGetters()
    {
        const auto mobile = makeTheme(2, 2);
        // The layouts get a plain pointer while the test keeps ownership, so the theme must live
        // for as long as it is set.
        Layouts::instance().setTheme(mobile.get());
        const ScrollViewBuilderHelperData artist = ScrollViewBuilderHelper::instance().artist();
        // The default artist span of 3 is used as it is, whatever the window or screen width; a
        // computed span would depend on it.
        QCOMPARE(artist.spanOrZero(), 3);
        QCOMPARE(artist.itemWidth, 142.0);

        const auto tablet = makeTheme(1, 2);
        Layouts::instance().setTheme(tablet.get());
        // Announced before the call that prints it; the pattern wants the getter's name and the
        // fallback in one message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("album.*desktop layout"));
        const ScrollViewBuilderHelperData album = ScrollViewBuilderHelper::instance().album();
        // No span and a height of 212 are the desktop answer; mobile would give a span and 240.
        QVERIFY(!album.hasSpan());
        QCOMPARE(album.itemHeight, 212.0);
        // Takes the theme out of force before the local pointers free both themes at the end of
        // the function.
        Layouts::instance().setTheme(nullptr);
    }
};

// ScrollViewBuilderInputs::current() asks QGuiApplication for windows and screens, so the test
// runs with an application object.
QTEST_MAIN(ScrollViewBuilderHelperTest)
#include "tst_scroll_view_builder_helper.moc"
