// The library header, sort controls, action buttons, wave seek slider and
// slide-on-enter under Qt Quick Test, over a real library and real settings.

#include "app/localization/localization.h"
#include "app/utils/library_chrome/tests/chrome_fixture.h"
#include "app/utils/window/tests/test_helpers.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// The plugins are linked statically; naming them here keeps the linker from dropping them, and the
// QML imports in the tests need them.
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {
// The handler that was installed before Setup's, to which every message is passed on.
QtMessageHandler g_previous = nullptr;
} // namespace

// What the QML tests set up and look at.
class ChromeHost : public QObject
{
    Q_OBJECT

public:
    // standard -1: a theme without durations (every change immediate).
    Q_INVOKABLE void useTheme(int standard, int medium = 300, int fast = 150, int slow = 450, bool mobile = false)
    {
        ThemeBuildContext context;
        AnimationDuration durations;
        durations.fast = std::chrono::milliseconds(fast);
        durations.medium = std::chrono::milliseconds(medium);
        durations.slow = std::chrono::milliseconds(slow);
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, ThemeMode::light, durations);
        data.extensions.layoutVariant = LayoutVariantThemeExtension{mobile ? LayoutVariant::mobile : LayoutVariant::desktop};
        // A negative standard removes the durations altogether, which differs from durations of
        // zero; the three duration arguments then have no effect.
        if (standard < 0)
            data.extensions.animationDuration.reset();
        else
            data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        // The new theme is handed over before the assignment below frees the old one, so Layouts
        // is not left with a pointer to a deleted theme.
        Layouts::instance().setTheme(theme.get());
        m_theme = std::move(theme);
    }
    Q_INVOKABLE void loadEnglish()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }
    // A fresh library of tracks titled Beta0, Alpha0, Gamma0, ... with
    // falling years, fresh settings, the router on the tracks tab.
    Q_INVOKABLE void startLibrary(int count)
    {
        // The old fixture is stopped before the new one is made, since both would serve the same
        // LibraryChrome singleton.
        stopLibrary();
        m_fixture = std::make_unique<chrometest::Fixture>();
        QList<medialibrary::Track> tracks;
        const QStringList titles = {QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")};
        // With a count of 4 this gives Beta0 (2004), Alpha0 (2003), Gamma0 (2002) and Beta1
        // (2001), so insertion, title and year order all differ.
        for (int i = 0; i < count; ++i)
            tracks << chrometest::makeTrack(i, titles.value(i % 3) + QString::number(i / 3), 2000 + (count - i));
        m_fixture->start(tracks);
        LibraryChrome::instance().setDependencies(m_fixture->dependencies());
    }
    // Does nothing when no library runs, so it may be called repeatedly.
    Q_INVOKABLE void stopLibrary()
    {
        if (m_fixture)
            m_fixture->stop();
        m_fixture.reset();
    }
    // The titles in the library's current order. Like the other accessors that read the fixture,
    // it needs startLibrary() first.
    Q_INVOKABLE QStringList trackTitles() const
    {
        QStringList list;
        for (const auto &track : m_fixture->library->tracks())
            list << track.title();
        return list;
    }
    Q_INVOKABLE int storedTrackSortType() const { return int(m_fixture->configuration->mediaLibraryTrackSortType()); }
    Q_INVOKABLE bool storedTrackSortAscending() const { return m_fixture->configuration->mediaLibraryTrackSortAscending(); }
    // The warnings printed since the last call.
    Q_INVOKABLE QStringList takeWarnings() { return std::exchange(warnings(), {}); }
    // A static list behind a function, because the message handler is a plain function without
    // access to a host object.
    static QStringList &warnings()
    {
        static QStringList list;
        return list;
    }
    Q_INVOKABLE int storedAlbumSortType() const { return int(m_fixture->configuration->mediaLibraryAlbumSortType()); }
    Q_INVOKABLE void setFailPopulate(bool fail) { m_fixture->library->failPopulate = fail; }
    Q_INVOKABLE int refreshes() const { return m_fixture->library->refreshes; }
    Q_INVOKABLE int opened() const { return int(m_fixture->opened.size()); }
    Q_INVOKABLE void setPickedFile(const QString &path) { m_fixture->file = path; }
    Q_INVOKABLE QString routerPath() const { return m_fixture->router.snapshot().path; }
    Q_INVOKABLE QString routerResource() const
    {
        return m_fixture->router.snapshot().queryParameters.value(QStringLiteral("resource"));
    }

private:
    // Owns the theme, of which Layouts receives only a raw pointer.
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<chrometest::Fixture> m_fixture;
};

// Constructed in main before the application exists; Qt Quick Test then calls its slots by name as
// the run proceeds.
class Setup : public QObject
{
    Q_OBJECT

public:
    // The application's controls style, which capitalises button texts.
    Setup()
    {
        // Set this early because the style is chosen when the controls are first loaded.
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        g_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            // Only warnings and critical messages are collected; the other types are just passed
            // on.
            if (type == QtWarningMsg || type == QtCriticalMsg)
                ChromeHost::warnings() << text;
            if (g_previous)
                g_previous(type, context, text);
        });
    }

public slots:
    void qmlEngineAvailable(QQmlEngine *)
    {
        // Fonts can only be added once the application exists, hence here and not in the
        // constructor. Being static, the font is added once even if the slot runs for several
        // engines.
        static const int iconFont = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        Q_UNUSED(iconFont);
        // The tests reach the host through the import ChromeTest 1.0; the engine uses this one
        // object, which stays a member of Setup.
        qmlRegisterSingletonInstance("ChromeTest", 1, 0, "ChromeHost", &m_host);
    }
    // Stops the library while the application still exists; m_host itself is destroyed only after
    // it has gone.
    void cleanupTestCase() { m_host.stopLibrary(); }

private:
    ChromeHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_chrome_qml, Setup)
#include "tst_chrome_qml.moc"
