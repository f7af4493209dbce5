// The search screens and the tracks table under Qt Quick Test, over a real
// library (SQLite in a temporary folder).

#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/search/search_results_model.h"
#include "app/ui/media_library/tracks/tracks_model.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/window/tests/test_helpers.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// These lines refer to the plugins of statically linked QML modules, which keeps the linker from
// dropping them; without one, the matching import would fail when the tests load.
Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)

namespace {

// Artist, genre and year are the same for all tracks, so a search for "zebra" can match by title
// or album but not by artist or genre.
medialibrary::Track makeTrack(int i, const QString &title, const QString &album)
{
    medialibrary::Track::Fields fields;
    fields.uri = QStringLiteral("/music/%1.flac").arg(i, 6, 10, QLatin1Char('0'));
    fields.title = title;
    fields.album = album;
    fields.albumArtist = QStringLiteral("Band");
    fields.year = 2001;
    fields.artists = {QStringLiteral("Singer")};
    fields.genres = {QStringLiteral("Rock")};
    fields.timestamp = QDateTime::fromSecsSinceEpoch(1700000000 + i);
    return medialibrary::Track(fields);
}

} // namespace

// Themes, the language and a library for the QML tests.
class TestHost : public QObject
{
    Q_OBJECT

public:
    // variant: 0 desktop, 2 mobile.
    Q_INVOKABLE void useTheme(int variant)
    {
        auto theme = makeTheme(variant, 2);
        // Set before m_theme lets go of the old theme, so Layouts is not left with a pointer to a
        // deleted one.
        Layouts::instance().setTheme(theme.get());
        m_theme = std::move(theme);
    }
    Q_INVOKABLE void loadEnglish()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }
    // 21 albums "Zebra NN" (each with one track "plain NN") and 21 tracks
    // "Zebra track NN" on the album "Other", plus "<b>Bold</b>", and 20
    // albums "Yak NN" of one track "quiet NN" each.
    Q_INVOKABLE void makeLibrary()
    {
        // follow() comes through here on each call, so an existing library is kept and shared by
        // the tests.
        if (m_library)
            return;
        medialibrary::FileSystemMediaLibraryOptions options;
        options.cache = m_dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(options.cache);
        m_library = std::make_unique<medialibrary::testing::TagReadingLibrary>(options, 1);
        QList<medialibrary::Track> tracks;
        int n = 0;
        // 21 is one more than the 20 albums a search lists, so "zebra" leaves something for show
        // all, while the 20 "Yak" albums just fit. In total this makes 63 tracks on 42 albums,
        // counting "Other".
        for (int i = 0; i < 21; ++i)
            tracks.append(makeTrack(n++, QStringLiteral("plain %1").arg(i),
                                    QStringLiteral("Zebra %1").arg(i, 2, 10, QLatin1Char('0'))));
        for (int i = 0; i < 21; ++i)
            tracks.append(makeTrack(n++, QStringLiteral("Zebra track %1").arg(i, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("Other")));
        tracks.append(makeTrack(n++, QStringLiteral("<b>Bold</b>"), QStringLiteral("Other")));
        for (int i = 0; i < 20; ++i)
            tracks.append(makeTrack(n++, QStringLiteral("quiet %1").arg(i),
                                    QStringLiteral("Yak %1").arg(i, 2, 10, QLatin1Char('0'))));
        testsupport::waitFor(m_library->database().insertTracks(tracks));
        testsupport::waitFor(m_library->populate());
        // Set last, so a model that takes the default library finds it loaded. It is a plain
        // pointer, which dispose() clears before the library goes.
        SearchResultsModel::setDefaultLibrary(m_library.get());
    }
    // The application's settings, in a folder of their own.
    Q_INVOKABLE void initConfiguration()
    {
        if (Configuration::hasInstance())
            return;
        // Has to be set before ensureInitialized(), so that the settings are kept in the folder
        // storedWidths() reads from. encodeName() turns the path into the bytes the file system
        // expects.
        qputenv("SONARELL_CACHE_DIRECTORY", QFile::encodeName(m_settingsDir.path()));
        testsupport::waitFor(Configuration::ensureInitialized());
    }
    Q_INVOKABLE void setStoredWidths(const QVariantList &widths)
    {
        QList<double> values;
        for (const QVariant &width : widths)
            values.append(width.toDouble());
        ConfigurationChanges changes;
        changes.desktopMediaLibraryTracksScreenColumnWidths = values;
        testsupport::waitFor(Configuration::instance().set(changes));
    }
    // The widths as a fresh store reads them back from the database.
    Q_INVOKABLE QVariantList storedWidths() const
    {
        Configuration reader(m_settingsDir.path());
        testsupport::waitFor(reader.refresh());
        QVariantList out;
        for (double width : reader.desktopMediaLibraryTracksScreenColumnWidths())
            out.append(width);
        return out;
    }
    // The tracks model shows the test library.
    Q_INVOKABLE void follow(TracksModel *model)
    {
        makeLibrary();
        model->setLibrary(m_library.get());
    }
    // Changes one sort of the library ("trackType", "trackDirection",
    // "albumSort", "reset") and lets the model see the reload.
    Q_INVOKABLE void resort(TracksModel *model, const QString &change)
    {
        // Just the fields set below change. The toggles read the present value, so each call is a
        // real change: "trackType" goes from title to year and the next time back to title.
        medialibrary::SortChanges changes;
        if (change == QLatin1String("trackType"))
            changes.trackSortType = m_library->trackSortType() == medialibrary::TrackSortType::title
                                        ? medialibrary::TrackSortType::year
                                        : medialibrary::TrackSortType::title;
        else if (change == QLatin1String("trackDirection"))
            changes.trackSortAscending = !m_library->trackSortAscending();
        else if (change == QLatin1String("albumSort")) {
            changes.albumSortType = m_library->albumSortType() == medialibrary::AlbumSortType::album
                                        ? medialibrary::AlbumSortType::year
                                        : medialibrary::AlbumSortType::album;
            changes.albumSortAscending = false;
        } else {
            // Any other text ends up here, not just "reset".
            changes.trackSortType = medialibrary::TrackSortType::title;
            changes.trackSortAscending = true;
            changes.albumSortType = medialibrary::AlbumSortType::album;
            changes.albumSortAscending = true;
        }
        testsupport::waitFor(m_library->populate(changes));
        // Null is accepted, so the sorts can be put back without a model at hand.
        if (model)
            model->refresh();
    }
    // Called from C++ by Setup and not offered to QML. The default pointer is cleared first, then
    // the library finishes its work, then it is deleted. Without a library just the pointer is
    // cleared.
    void dispose()
    {
        SearchResultsModel::setDefaultLibrary(nullptr);
        if (m_library)
            testsupport::waitFor(m_library->dispose());
        m_library.reset();
    }

private:
    std::unique_ptr<Theme> m_theme;
    QTemporaryDir m_dir;
    QTemporaryDir m_settingsDir;
    // Declared after m_dir and so destroyed before it, which keeps its folder in place.
    std::unique_ptr<medialibrary::testing::TagReadingLibrary> m_library;
};

// Qt Quick Test finds the slots by name through the meta-object, so their names and signatures
// must stay as they are.
class Setup : public QObject
{
    Q_OBJECT

public:
    // The style has to be chosen before QML that uses Qt Quick Controls is loaded.
    Setup() { QQuickStyle::setStyle(QStringLiteral("Material")); }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // Covers: the default picture for every track.
        CoverResolver::Environment environment;
        const QString picture = m_pictureDir.filePath(QStringLiteral("cover.png"));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(picture);
        // picture is captured by value because the function may run after this slot has returned.
        environment.defaultCoverFile = [picture]() -> QCoro::Task<QString> { co_return picture; };
        CoverResolver::instance().setEnvironment(std::move(environment));
        // The slot runs for each QML test file with a new engine. The engine takes ownership of
        // the image provider, so each one needs its own.
        engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
        // m_host stays owned by Setup, so its library and settings carry over from one test file
        // to the next.
        qmlRegisterSingletonInstance("LibraryScreensTest", 1, 0, "TestHost", &m_host);
    }
    // Runs after the tests while the application object still exists, so waiting for the library
    // to finish still works.
    void cleanupTestCase() { m_host.dispose(); }

private:
    QTemporaryDir m_pictureDir;
    TestHost m_host;
};

// The macro creates Setup before the application object, so its constructor must not need an event
// loop; the library is made later, on request.
QUICK_TEST_MAIN_WITH_SETUP(tst_library_screens_qml, Setup)
#include "tst_library_screens_qml.moc"
