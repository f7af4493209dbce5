// The about screen and the update dialog in a window under Material: the
// Material 3 logo in the theme's colours, the version from the one
// constant, link rows only for the addresses the build has, and release
// notes that show raw HTML as text, fetch no picture and open only https
// links. With the argument "screenshots" (under Xvfb) it saves pictures
// under Material 2 and 3, light and dark.

#include "app/api/tests/fakes.h"
#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/mappers/display_mappers.h"
#include "app/state/theme_notifier.h"
#include "app/ui/about/project_details.h"
#include "app/ui/update/update_notifier.h"
#include "app/utils/window/link_opener.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/utils/layouts.h"
#include "platform/async.h"
#include "testing/wait_for.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

// Loads the about screen and the update dialog into one window that the tests share. A test picks
// a theme with useTheme, rebuilds the scene with show and then reads or clicks items found by
// object name. The theme, links, update options and link handler live in singletons and outlast a
// test, so tests set what they rely on. Release checks go to a local HttpServer, and opened links
// end up in m_opened. The macros link the statically built QML modules into the program.
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using fakes::HttpRequest;
using fakes::HttpResponse;
using fakes::HttpServer;

class AboutUpdateViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Layouts is given a bare pointer, so each theme is kept until the test object ends. Declared
    // before m_view, the themes are destroyed after it and outlive items that may still refer to
    // them.
    std::vector<std::unique_ptr<Theme>> m_themes;
    QQuickView m_view;
    QList<QUrl> m_opened;
    QNetworkAccessManager m_network;
    // Lives in the temporary directory. The notifier gets its raw pointer, as it does for
    // m_network, so both must outlast the options that name them.
    std::unique_ptr<Configuration> m_store;

    // A standard of 3 builds the Material 3 theme from the default schemes; any other value builds
    // Material 2 from one primary colour. A scene already loaded sees the change without show().
    void useTheme(int standard, bool dark)
    {
        ThemeBuildContext context;
        ThemeData data = standard == 3
            ? createM3Theme(AnimationDuration{}, ThemeNotifier::defaultDarkColorSchemeM3(),
                            ThemeNotifier::defaultLightColorSchemeM3(), dark ? ThemeMode::dark : ThemeMode::light, context)
            : createM2Theme(QColor::fromRgba(0xFF651FFF), context, dark ? ThemeMode::dark : ThemeMode::light,
                            AnimationDuration{});
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(0)};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        // The pointer stays valid after the next line, because moving a unique_ptr does not move
        // the Theme it owns.
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    // Needs a scene loaded by show(), since the root object is dereferenced. An unknown name gives
    // nullptr.
    QQuickItem *find(const QString &name) const
    {
        return m_view.rootObject()->findChild<QQuickItem *>(name);
    }
    // Searched as a plain QObject because Qt Quick Controls popups are not items, so find() would
    // not return one.
    QObject *dialog() const { return m_view.rootObject()->findChild<QObject *>(QStringLiteral("updateDialog")); }

    void show()
    {
        // An empty source destroys the old scene before the component cache is cleared, and the
        // load that follows builds everything anew. Item pointers obtained before show() are
        // dangling afterwards.
        m_view.setSource(QUrl());
        m_view.engine()->clearComponentCache();
        m_view.setSource(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("View.qml"))));
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
    }

    // The values are positional and must keep the order of the members of Links. The licence
    // address comes second, and linkRowsFollowTheAddresses expects exactly that one after its tap.
    static ProjectDetails::Links allLinks()
    {
        return {QStringLiteral("https://code.example.org/sonarell"), QStringLiteral("https://code.example.org/licence"),
                QStringLiteral("https://code.example.org/privacy"), QStringLiteral("A. Developer"),
                QStringLiteral("https://code.example.org/developer"), QStringLiteral("https://x.example.org/developer"),
                QStringLiteral("https://translate.example.org/")};
    }

    // A release service whose notes point at pictures and links on itself.
    void offerRelease(HttpServer &server)
    {
        const QString base = server.url(QStringLiteral("/")).toString();
        const QString body = QStringLiteral("## What is new\n\n**Faster** scans and <b>raw</b> tags.\n\n"
                                            "<img src=%1x>\n\n![chart](%1y)\n\n"
                                            "[Notes](https://notes.example.org/) and [a file](file:///etc/passwd)")
                                 .arg(base);
        // Any path outside /repos/ gets a successful picture reply, so a fetch from the notes
        // would be recorded in server.requests. The body is captured by value because the handler
        // outlives this function.
        server.handler = [body](const HttpRequest &request) {
            if (!request.path.startsWith("/repos/"))
                return HttpResponse{200, "GIF89a", "image/gif"};
            // The tag must stay above the built-in version for the release to be offered: v0.4.0
            // against v0.3.22.
            return HttpResponse{200, QJsonDocument(QJsonObject{{"tag_name", "v0.4.0"}, {"name", "Spring"}, {"body", body}})
                                         .toJson(QJsonDocument::Compact)};
        };
        UpdateNotifier::Options options;
        options.releaseServiceUrl = server.url(QStringLiteral("/"));
        options.downloadsUrl = QUrl(QStringLiteral("https://downloads.example.org/"));
        options.version = ProjectDetails::builtInVersion();
        options.network = &m_network;
        options.configuration = m_store.get();
        UpdateNotifier::instance().setOptions(options);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Row titles are compared as literal text, so the language is fixed before any scene
        // loads.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        m_store = std::make_unique<Configuration>(m_dir.path());
        testsupport::waitFor(m_store->refresh());
        // Links are recorded here, which lets tests compare the whole list of opened addresses.
        LinkOpener::instance().setHandler([this](const QUrl &url) {
            m_opened << url;
            return true;
        });
        QFile file(m_dir.filePath(QStringLiteral("View.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The object name "about" is how a later test reaches the screen's follow function.
        file.write("import QtQuick\nimport Sonarell.Ui\n"
                   "Item {\n  AboutScreen { objectName: \"about\"; anchors.fill: parent }\n"
                   "  UpdateDialog {}\n}\n");
        // Closing flushes the text to disk; show() reads the file by its path.
        file.close();
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(1280, 800);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    // Material 3: the logo's placeholders take the theme's colours; Material
    // 2 draws the asset as it is.
    void logoFollowsTheTheme()
    {
        useTheme(3, true);
        show();
        QQuickItem *logo = find(QStringLiteral("projectLogo"));
        QVERIFY(logo);
        // The logo loads asynchronously, so its svg text is read only once it reports being
        // loaded.
        QTRY_VERIFY(logo->property("loaded").toBool());
        const ColorScheme &scheme = ThemeNotifier::defaultDarkColorSchemeM3();
        QString svg = logo->property("svg").toString();
        QVERIFY2(svg.contains(ColorMappers::toHex(scheme.onSurface)), qPrintable(svg));
        QVERIFY(svg.contains(ColorMappers::toHex(scheme.onSurfaceVariant)));
        // White and #B388FF are the asset's own colours. The Material 2 step below finds them
        // again, which shows that their absence here comes from the recolouring.
        QVERIFY(!svg.contains(QStringLiteral("white")));
        QVERIFY(!svg.contains(QStringLiteral("#B388FF")));

        // There is no show() here: the same logo item has to follow the theme while it is on
        // screen.
        useTheme(3, false);
        const ColorScheme &light = ThemeNotifier::defaultLightColorSchemeM3();
        QTRY_VERIFY(logo->property("svg").toString().contains(ColorMappers::toHex(light.onPrimary)));
        QVERIFY(logo->property("svg").toString().contains(ColorMappers::toHex(light.primaryContainer)));

        useTheme(2, false);
        QTRY_VERIFY(logo->property("svg").toString().contains(QStringLiteral("#B388FF")));
        QVERIFY(logo->property("svg").toString().contains(QStringLiteral("white")));
    }

    // One version everywhere: the constant, the screen, the setting's
    // default.
    void oneVersion()
    {
        useTheme(2, false);
        show();
        // The literal pins the constant, so a version change must be made here too.
        QCOMPARE(ProjectDetails::builtInVersion(), QStringLiteral("v0.3.22"));
        QCOMPARE(find(QStringLiteral("productVersion"))->property("text").toString(), ProjectDetails::builtInVersion());
        // Reads the default from a store nobody has written to yet. Qt Test runs slots in
        // declaration order, and releaseNotesAreSafe later stores v0.4.0 in this same store.
        QCOMPARE(m_store->updateCheckVersion(), ProjectDetails::builtInVersion());
        QCOMPARE(UpdateNotifier::buildOptions().version, ProjectDetails::builtInVersion());
    }

    // A row shows only with its address; a tap opens it.
    void linkRowsFollowTheAddresses()
    {
        useTheme(2, false);
        // Empty options name no release service, which is what hides updateCheckRow. They stay
        // empty for the second half, so that row is absent from the list expected to show.
        UpdateNotifier::instance().setOptions(UpdateNotifier::Options{});
        ProjectDetails::instance().setLinks({});
        show();
        for (const char *name : {"githubRow", "licenseRow", "privacyRow", "developerGithubRow", "developerXRow",
                                 "developerNameRow", "updateCheckRow", "linksGroup", "developerGroup"})
            QVERIFY2(!find(QString::fromLatin1(name))->isVisible(), name);

        ProjectDetails::instance().setLinks(allLinks());
        show();
        for (const char *name : {"githubRow", "licenseRow", "privacyRow", "developerGithubRow", "developerXRow",
                                 "developerNameRow", "linksGroup", "developerGroup"})
            QTRY_VERIFY2(find(QString::fromLatin1(name))->isVisible(), name);
        QCOMPARE(find(QStringLiteral("developerGithubRow"))->property("title").toString(), QStringLiteral("Follow on GitHub"));
        QCOMPARE(find(QStringLiteral("developerXRow"))->property("title").toString(), QStringLiteral("Follow on X"));
        // A translation without the quoted placeholder: the same text in both.
        QVariant followed;
        // QML functions with untyped parameters take and return QVariant, hence the wrapped
        // arguments. "Follow me" has no place for "X" and comes back unchanged.
        QVERIFY(QMetaObject::invokeMethod(find(QStringLiteral("about")), "follow", Q_RETURN_ARG(QVariant, followed),
                                          Q_ARG(QVariant, QStringLiteral("Follow me")), Q_ARG(QVariant, QStringLiteral("X"))));
        QCOMPARE(followed.toString(), QStringLiteral("Follow me"));

        m_opened.clear();
        QQuickItem *row = find(QStringLiteral("licenseRow"));
        // Waits until the layout has given the row a height and put the next row below it. Before
        // that, the computed centre could land on another row.
        QTRY_VERIFY(row->height() > 0 && find(QStringLiteral("privacyRow"))->y() >= row->y() + row->height());
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        QTRY_COMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://code.example.org/licence"))}));
    }

    // The notes show raw HTML as text, fetch none of their pictures and open
    // only https links; Cancel stores the declined release.
    void releaseNotesAreSafe()
    {
        useTheme(2, false);
        show();
        HttpServer server;
        // The options change after the scene was loaded, so the row checked next has to appear
        // without a reload.
        offerRelease(server);
        QVERIFY(find(QStringLiteral("updateCheckRow"))->isVisible());
        // The check runs detached and needs the event loop to reach the server, so the dialog is
        // polled for below.
        platform::runDetached(UpdateNotifier::instance().check(true));
        QObject *updateDialog = dialog();
        QVERIFY(updateDialog);
        QTRY_VERIFY(updateDialog->property("opened").toBool());
        QObject *notes = updateDialog->property("notes").value<QObject *>();
        QVERIFY(notes);
        QVERIFY(notes->property("text").toString().contains(QStringLiteral("&lt;b&gt;raw&lt;/b&gt;")));
        // Drawn a few times: whatever it would fetch has been asked for.
        for (int frame = 0; frame < 5; ++frame) {
            m_view.update();
            QTest::qWait(100);
        }
        // The release query is the only request allowed. The notes hold two picture addresses on
        // this server, ending in x and y, and fetching either would raise the count.
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests[0].path.startsWith("/repos/"));

        m_opened.clear();
        // Invoking the signal by name emits it without a click. The file link goes first, so a
        // list holding only the https address proves that the first was dropped.
        QMetaObject::invokeMethod(notes, "linkActivated", Q_ARG(QString, QStringLiteral("file:///etc/passwd")));
        QMetaObject::invokeMethod(notes, "linkActivated", Q_ARG(QString, QStringLiteral("https://notes.example.org/")));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(QStringLiteral("https://notes.example.org/"))}));

        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QString name = QStringLiteral("%1/update_dialog.png").arg(qEnvironmentVariable("SONARELL_BINARY_DIR"));
            QVERIFY(m_view.grabWindow().save(name));
        }
        QQuickItem *cancel = updateDialog->property("cancelButton").value<QQuickItem *>();
        QTest::mouseClick(&m_view, Qt::LeftButton, {},
                          cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
        QTRY_VERIFY(!updateDialog->property("visible").toBool());
        // Polled, since the declined version may be stored only after the dialog has disappeared.
        QTRY_COMPARE(m_store->updateCheckVersion(), QStringLiteral("v0.4.0"));
        // The server is local to this test, while the notifier is a singleton. Clearing the
        // options keeps it from calling an address that is gone.
        UpdateNotifier::instance().setOptions(UpdateNotifier::Options{});
    }

    void screenshots()
    {
        // Other platforms skip, so a plain run of the whole test needs no X server.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken under Xvfb");
        ProjectDetails::instance().setLinks(allLinks());
        // Two standards in two brightnesses give four files, from about_m2_light.png to
        // about_m3_dark.png, in the directory named by SONARELL_BINARY_DIR.
        for (const int standard : {2, 3}) {
            for (const bool dark : {false, true}) {
                useTheme(standard, dark);
                show();
                // A fixed wait gives the asynchronously loaded logo time to appear in the picture.
                QTest::qWait(400);
                const QString name = QStringLiteral("%1/about_m%2_%3.png")
                                         .arg(qEnvironmentVariable("SONARELL_BINARY_DIR"))
                                         .arg(standard)
                                         .arg(dark ? "dark" : "light");
                QVERIFY(m_view.grabWindow().save(name));
            }
        }
        useTheme(2, false);
    }
};

// Written out instead of using QTEST_MAIN because the style has to be chosen before any Qt Quick
// Controls QML is loaded. The test object is declared after the application, so its window and
// engine are destroyed while the application still exists.
int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    AboutUpdateViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about_update_view.moc"
