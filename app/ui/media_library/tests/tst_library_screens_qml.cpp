// The search screens and the tracks table under Qt Quick Test, over a real
// library (SQLite in a temporary folder).

#include "app/localization/localization.h"
#include "app/ui/media_library/search/search_results_model.h"
#include "app/utils/tests/test_helpers.h"
#include "medialibrary/library/tests/tag_reading_library.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/wait_for.h"

#include <QDateTime>
#include <QDir>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LibraryScreensPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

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
        Layouts::instance().setTheme(theme.get());
        m_theme = std::move(theme);
    }
    Q_INVOKABLE void loadEnglish()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }
    // 21 albums "Zebra NN" (each with one track "plain NN") and 21 tracks
    // "Zebra track NN" on the album "Other", plus "<b>Bold</b>".
    Q_INVOKABLE void makeLibrary()
    {
        if (m_library)
            return;
        medialibrary::FileSystemMediaLibraryOptions options;
        options.cache = m_dir.filePath(QStringLiteral("cache"));
        QDir().mkpath(options.cache);
        m_library = std::make_unique<medialibrary::testing::TagReadingLibrary>(options, 1);
        QList<medialibrary::Track> tracks;
        int n = 0;
        for (int i = 0; i < 21; ++i)
            tracks.append(makeTrack(n++, QStringLiteral("plain %1").arg(i),
                                    QStringLiteral("Zebra %1").arg(i, 2, 10, QLatin1Char('0'))));
        for (int i = 0; i < 21; ++i)
            tracks.append(makeTrack(n++, QStringLiteral("Zebra track %1").arg(i, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("Other")));
        tracks.append(makeTrack(n++, QStringLiteral("<b>Bold</b>"), QStringLiteral("Other")));
        testsupport::waitFor(m_library->database().insertTracks(tracks));
        testsupport::waitFor(m_library->populate());
        SearchResultsModel::setDefaultLibrary(m_library.get());
    }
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
    std::unique_ptr<medialibrary::testing::TagReadingLibrary> m_library;
};

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { QQuickStyle::setStyle(QStringLiteral("Material")); }

public slots:
    void qmlEngineAvailable(QQmlEngine *)
    {
        qmlRegisterSingletonInstance("LibraryScreensTest", 1, 0, "TestHost", &m_host);
    }
    void cleanupTestCase() { m_host.dispose(); }

private:
    TestHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_library_screens_qml, Setup)
#include "tst_library_screens_qml.moc"
