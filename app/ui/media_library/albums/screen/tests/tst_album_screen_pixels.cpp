// The album page's colours on a real X server: under Material 2 the band
// across the top takes the first cover colour and the cover's frame the last
// one; under Material 3 both keep the theme's colours. The cover (the
// fixtures' plain 0xC03020 picture) sits in its white card. The pictures are
// saved as PNG files in the build folder.

#include "app/localization/localization.h"
#include "app/ui/media_library/albums/screen/album_screen_model.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/window/tests/test_helpers.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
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

class TestAlbumScreenPixels : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Theme>> m_themes;
    QQuickView m_view;

    void useTheme(int standard)
    {
        auto theme = makeTheme(0, standard, 0, 0);
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

    AlbumScreenModel *model() const
    {
        return qobject_cast<AlbumScreenModel *>(m_view.rootObject()->property("album").value<QObject *>());
    }

private slots:
    void initTestCase()
    {
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        // No library: every album shows the default picture, here the
        // fixtures' cover.
        CoverResolver::Environment environment;
        const QString picture = testsupport::fixture(QStringLiteral("cover-source.jpg"));
        environment.defaultCoverFile = [picture]() -> QCoro::Task<QString> { co_return picture; };
        CoverResolver::instance().setEnvironment(std::move(environment));
        m_view.engine()->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
        useTheme(2);
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setColor(Qt::white);
        QFile file(m_dir.filePath(QStringLiteral("Page.qml")));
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

    void band_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("Material 2") << 2;
        QTest::newRow("Material 3") << 3;
    }
    void band()
    {
        QFETCH(int, standard);
        useTheme(standard);
        const QList<QColor> palette{QColor(0x1E, 0x5A, 0x8C), QColor(0x6A, 0x9A, 0x3C), QColor(0xD0, 0x90, 0x20)};
        medialibrary::Track::Fields fields;
        fields.uri = QStringLiteral("/music/one.flac");
        fields.title = QStringLiteral("One");
        fields.artists = {QStringLiteral("Singer")};
        fields.trackNumber = 1;
        model()->setAlbum(medialibrary::Album(QStringLiteral("Colours"), QStringLiteral("Band"), 2020, {}),
                          {medialibrary::Track(fields)}, palette);
        const Theme *theme = Layouts::instance().theme();
        const QColor band = standard == 2 ? palette.first() : theme->appBar().backgroundColor;
        // The colours settle (they are animated, and the renderer may round a
        // blended value by a step): wait for them, within that step.
        auto near = [](const QColor &shown, const QColor &expected) {
            return qAbs(shown.red() - expected.red()) <= 2 && qAbs(shown.green() - expected.green()) <= 2
                && qAbs(shown.blue() - expected.blue()) <= 2;
        };
        QImage image;
        // Between the caption and the page's card, in the middle; under
        // Material 2 also the cover's frame, inside the card's left edge.
        QTRY_VERIFY2_WITH_TIMEOUT((image = m_view.grabWindow(), near(image.pixelColor(640, 70), band))
                                      && (standard != 2 || near(image.pixelColor(80, 110), palette.last())),
                                  qPrintable(image.pixelColor(640, 70).name() + u' ' + image.pixelColor(80, 110).name()),
                                  10000);
        image.save(QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR"))
                   + QStringLiteral("/album_screen_m%1.png").arg(standard));
        // The cover in the middle of the hero column, inside its white card.
        QQuickItem *cover = nullptr;
        QTRY_VERIFY((cover = m_view.rootObject()->findChild<QQuickItem *>(QStringLiteral("albumCover")))
                    && cover->property("status").toInt() == 1);
        const QPointF centre = cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 2));
        const QPointF edge = cover->mapToScene(QPointF(-4, cover->height() / 2));
        QImage shown;
        QColor middle;
        QTRY_VERIFY2_WITH_TIMEOUT((shown = m_view.grabWindow(), middle = shown.pixelColor(centre.toPoint()),
                                   qAbs(middle.red() - 0xC0) < 12 && qAbs(middle.green() - 0x30) < 12
                                       && qAbs(middle.blue() - 0x20) < 12 && near(shown.pixelColor(edge.toPoint()), Qt::white)),
                                  qPrintable(middle.name() + u' ' + shown.pixelColor(edge.toPoint()).name()), 10000);
        shown.save(QString::fromLocal8Bit(qgetenv("SONARELL_BINARY_DIR"))
                   + QStringLiteral("/album_screen_cover_m%1.png").arg(standard));
    }
};

QTEST_MAIN(TestAlbumScreenPixels)
#include "tst_album_screen_pixels.moc"
