// The file information page over real files and a real tag helper: the
// picture file lives as long as the page, a failed read shows its error and
// the resource row, Copy as JSON, and plain text. With the argument
// "screenshots" (under Xvfb) it saves pictures, light and dark.
#include "app/localization/localization.h"
#include "app/ui/file_info/file_info_model.h"
#include "app/ui/router/router.h"
#include "app/utils/window/tests/test_helpers.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/theme/seed_color_scheme.h"
#include "tags/tag_reader.h"
#include "tags/tag_writer.h"
#include "tags/taglib_tag_reader.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>

// The QML modules are linked statically, and these macros reference their plugins so that the
// linker keeps them. Without them the import of Sonarell.FileInfo in the page written by
// initTestCase would not resolve.
Q_IMPORT_QML_PLUGIN(Sonarell_FileInfoPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

class FileInfoTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder TMPDIR points to from initTestCase on. It lies inside m_dir, so it is removed
    // along with it.
    QString m_tmp;
    // One window shared by the page tests. A test that changes its size or theme puts both back,
    // or the next test would start from the wrong layout.
    QQuickView m_view;
    QUrl m_page;
    // Layouts is given a bare pointer, so a replaced theme is kept here instead of being freed at
    // the switch, while items may still refer to it.
    std::vector<std::unique_ptr<Theme>> m_themes;

    // Hidden files count too, so a temporary file whose name begins with a dot is not missed.
    QStringList temporaryFiles() const { return QDir(m_tmp).entryList(QDir::Files | QDir::Hidden); }

    // Waits until the read has finished, so callers can check the model straight away without
    // polling.
    FileInfoModel *read(FileInfoModel &model, const QString &resource)
    {
        model.setResource(resource);
        testsupport::waitFor(model.read());
        return &model;
    }

    // Walks the visual tree depth first, a parent before its children and siblings in childItems
    // order. Going by visual parents also finds items made by delegates, which need not be QObject
    // children of the page. The tests that take the last button or the last value as the last row
    // depend on this order.
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    // Gives an empty list while no page is loaded, so callers that take first() need a page shown
    // before.
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        if (m_view.rootObject())
            collect(m_view.rootObject(), name, found);
        return found;
    }

    // The page of resource, as the track menu pushes it.
    void show(const QString &resource)
    {
        // Unloads the earlier page before the router changes under it.
        m_view.setSource(QUrl());
        Router &router = Router::instance();
        router.go(QStringLiteral("/media-library/tracks"));
        // The path travels inside a query, so reserved characters must be encoded: "/" becomes
        // %2F, and the space in "long values.flac" becomes %20.
        QVERIFY(router.push(QStringLiteral("/file-info?resource=") + QString::fromLatin1(QUrl::toPercentEncoding(resource))));
        // Initial properties are applied while the root object is created, so they must be set
        // before the source. The last root page is the one just pushed.
        m_view.setInitialProperties({{QStringLiteral("page"), QVariant::fromValue(router.rootPages().constLast())}});
        m_view.setSource(m_page);
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        // The page owns its model and reads on its own, so readiness is polled with the event loop
        // running, unlike in read().
        QObject *model = m_view.rootObject()->property("model").value<QObject *>();
        QTRY_VERIFY(model->property("ready").toBool());
    }

    // Builds a theme and makes it current. A standard of 3 gives the Material 3 theme, any other
    // number the Material 2 one. The tests call it before show(), so that the page is created
    // under the layout variant it is tested with.
    void useTheme(bool dark, LayoutVariant variant = LayoutVariant::desktop, int standard = 2)
    {
        ThemeBuildContext context;
        const ThemeMode mode = dark ? ThemeMode::dark : ThemeMode::light;
        const QColor m3Seed = QColor::fromRgba(0xFF6750A4);
        ThemeData data = standard == 3
            ? createM3Theme(AnimationDuration{}, colorSchemeFromSeed(m3Seed, themecolors::Brightness::dark),
                            colorSchemeFromSeed(m3Seed, themecolors::Brightness::light), mode, context)
            : createM2Theme(QColor::fromRgba(0xFF651FFF), context, mode, AnimationDuration{});
        data.extensions.layoutVariant = LayoutVariantThemeExtension{variant};
        data.extensions.materialStandard = MaterialStandard{standard};
        auto theme = std::make_unique<Theme>(std::move(data));
        // The pointer stays valid after the push below: moving a unique_ptr hands over ownership
        // and leaves the Theme where it is.
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Temporary files go to a folder of this test, to be counted.
        m_tmp = m_dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(m_tmp));
        // Qt takes its temporary path from TMPDIR on Unix, so this has to come before the first
        // picture file is written. Otherwise temporaryFiles() would look into a folder nobody
        // uses.
        qputenv("TMPDIR", QFile::encodeName(m_tmp));
        // Set before the first read, since the models in these tests read their tags through the
        // platform's reader.
        tags::platformTagReaderFactory = &tags::platformTagReaderFactoryImpl;
        // The error text is compared with the Localization string later, so a language is loaded
        // first, and a fixed one.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        useTheme(false);
        // A three-line page that does nothing but create FileInfoScreen, so the screen is loaded
        // through its module import.
        QFile file(m_dir.filePath(QStringLiteral("Page.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Sonarell.FileInfo\nFileInfoScreen {}\n");
        file.close();
        m_page = QUrl::fromLocalFile(file.fileName());
        // The root item follows the window, so resizing m_view is enough to lay the page out for a
        // phone.
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.resize(1280, 800);
        m_view.show();
        // Mouse events and grabbed pictures need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    // The embedded picture shows from a file that goes with the page: visits
    // leave nothing behind.
    void pictureFileGoesWithThePage()
    {
        const QString flac = testsupport::fixture(QStringLiteral("tone.flac"));
        // Each visit has a model of its own, destroyed at the end of the round. If one left its
        // file behind, the count in the second visit would be 2 instead of 1.
        for (int visit = 0; visit < 3; ++visit) {
            FileInfoModel model;
            read(model, flac);
            QVERIFY(model.error().isEmpty());
            QVERIFY(model.picture().isLocalFile());
            // Loading the file proves that it holds a whole picture; 64 by 64 is the size of the
            // cover in this fixture.
            QCOMPARE(QImage(model.picture().toLocalFile()).size(), QSize(64, 64));
            QCOMPARE(temporaryFiles().size(), 1);
        }
        QCOMPARE(temporaryFiles(), QStringList());
        // Without a picture: none shown, none left.
        {
            FileInfoModel model;
            read(model, testsupport::fixture(QStringLiteral("tone.wav")));
            QVERIFY(model.picture().isEmpty());
        }
        QCOMPARE(temporaryFiles(), QStringList());
    }

    // A file that cannot be read: the error, and still the resource row.
    void failedReadShowsTheError_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("error");
        QTest::newRow("missing") << "missing.flac" << true;
        // The file exists but holds 16 bytes of plain text. That counts as a successful read with
        // nothing found, so no error is expected.
        QTest::newRow("not audio") << "garbage.mp3" << false; // read, no tags
    }
    void failedReadShowsTheError()
    {
        QFETCH(QString, name);
        QFETCH(bool, error);
        const QString path = m_dir.filePath(name);
        if (name.startsWith(u"garbage")) {
            // The file object closes at the end of this block, which flushes the text to disk
            // before the model reads it. For "missing.flac" nothing is created.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("no audio in here");
        }
        FileInfoModel model;
        read(model, path);
        // Ready means that the read is over, not that it succeeded: it holds for both data rows.
        QVERIFY(model.ready());
        QCOMPARE(model.error().isEmpty(), !error);
        if (error)
            QCOMPARE(model.error(), Localization::instance().FILE_INFORMATION_ERROR);
        // The single row is the resource row, which does not depend on any tag having been read.
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.map().value(QStringLiteral("resource")), std::optional<QString>(path));
    }

    // One JSON object: the keys as read (not upper-cased) plus "resource".
    void copyAsJson()
    {
        FileInfoModel model;
        const QString mp3 = testsupport::fixture(QStringLiteral("tone.mp3"));
        read(model, mp3);
        const QJsonObject object = QJsonDocument::fromJson(model.json().toUtf8()).object();
        // Equal sizes together with the loop below make the comparison run both ways: no key of
        // the map is lost, and the object has none of its own.
        QCOMPARE(object.size(), model.count());
        QCOMPARE(object.value(QStringLiteral("resource")).toString(), mp3);
        for (const auto &[key, value] : model.map())
            QCOMPARE(object.value(key).toString(), value);
        model.copyJson();
        QCOMPARE(QGuiApplication::clipboard()->text(), model.json());
        // The resource row comes last, so the last index must copy the path.
        model.copyValue(model.count() - 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), mp3);
    }

    // Values from the file are never markup; the page shows the table and
    // the picture, and its picture file goes when the page is left.
    void pageShowsPlainText()
    {
        // Works on a copy, because the writer below changes the file and the fixture is shared by
        // other tests.
        const QString path = m_dir.filePath(QStringLiteral("markup.flac"));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.flac")), path));
        {
            tags::TagWriter writer(path);
            // The new title is written to the file by save(). The block then ends the writer's
            // life before the page opens the same file.
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("<b>x</b>")}));
            testsupport::waitFor(writer.save());
        }
        show(path);
        bool found = false;
        // The text property holds the raw string even when an item renders it as rich text, so
        // finding "<b>x</b>" proves little by itself. The text format has to be checked as well.
        for (QQuickItem *value : findAll(QStringLiteral("value"))) {
            if (value->property("text").toString() == QStringLiteral("<b>x</b>")) {
                found = true;
                QCOMPARE(value->property("textFormat").toInt(), int(Qt::PlainText));
            }
        }
        // Without this the test would pass when no item shows the title, since the loop would then
        // check nothing.
        QVERIFY(found);
        QVERIFY(findAll(QStringLiteral("pictureBand")).first()->isVisible());
        // The one file belongs to the page's model; unloading the page below must remove it.
        QCOMPARE(temporaryFiles().size(), 1);
        m_view.setSource(QUrl());
        // Polled, because the removal may need a turn of the event loop after the page is
        // unloaded.
        QTRY_COMPARE(temporaryFiles(), QStringList());
    }

    // On a phone-sized window the table is wider than the window: a
    // sideways drag over it scrolls it (the page does not move up or down),
    // and at its end every row's copy button lies inside the window with
    // the values' columns whole before it.
    void tableScrollsSideways_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("standard");
        QTest::newRow("360x640, Material 2") << QSize(360, 640) << 2;
        QTest::newRow("360x640, Material 3") << QSize(360, 640) << 3;
        QTest::newRow("412x915, Material 2") << QSize(412, 915) << 2;
        QTest::newRow("412x915, Material 3") << QSize(412, 915) << 3;
    }
    void tableScrollsSideways()
    {
        QFETCH(QSize, size);
        QFETCH(int, standard);
        const QString path = m_dir.filePath(QStringLiteral("long values.flac"));
        // QFile::copy refuses to overwrite, and each data row uses the same name. The result is
        // ignored, since the first row finds nothing to remove.
        QFile::remove(path);
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.flac")), path));
        {
            tags::TagWriter writer(path);
            // 300 characters without a space cannot be wrapped at a word, which puts the columns
            // to the test along with the long title.
            testsupport::waitFor(writer.setProperty(QStringLiteral("COMMENT"), {QString(300, u'x')}));
            testsupport::waitFor(writer.setProperty(
                QStringLiteral("TITLE"), {QStringLiteral("An evening in the city of light and sound, recorded live")}));
            testsupport::waitFor(writer.save());
        }
        useTheme(false, LayoutVariant::mobile, standard);
        m_view.resize(size);
        // Runs on every way out, a failed check included. The page is unloaded first, so it is not
        // laid out again for the desktop theme and size.
        const auto restore = qScopeGuard([this] {
            m_view.setSource(QUrl());
            useTheme(false);
            m_view.resize(1280, 800);
        });
        // The window system may apply the new size later, and the page should be built at the
        // final one.
        QTRY_COMPARE(m_view.size(), size);
        show(path);
        QList<QQuickItem *> tables = findAll(QStringLiteral("table"));
        QCOMPARE(tables.size(), 1);
        auto *table = tables.first();
        // The vertical scroller of the page, reached through the screen's properties. The table is
        // a scroller of its own inside it.
        auto *page = m_view.rootObject()->property("content").value<QQuickItem *>()->property("flickable").value<QQuickItem *>();
        QVERIFY(page);
        // The drag starts 100 below the table's top, so the rows must have been laid out at least
        // that far.
        QTRY_VERIFY(table->height() > 200);
        // The table's rows in the middle of the window.
        const qreal tableTop = table->mapToItem(page->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y();
        // Puts the table's top a third of the way down. With a height of 640 and a top at 500,
        // contentY is 500 - 213.3, rounded to 287. The result is held at 0 for a table that
        // already starts higher.
        page->setProperty("contentY", std::round(std::max(0.0, tableTop - size.height() / 3.0)));
        QTRY_VERIFY(table->mapToScene(QPointF(0, 100)).y() < size.height() - 100);
        const qreal contentWidth = table->property("contentWidth").toReal();
        QVERIFY2(contentWidth > table->width(), qPrintable(QString::number(contentWidth)));
        // Taken after the scrolling above, as the value the sideways drag must leave alone.
        const qreal pageY = page->property("contentY").toReal();

        // A drag to the left, in small steps, from a row of the table.
        const QPoint from = table->mapToScene(QPointF(table->width() - 40, 100)).toPoint();
        QTest::mousePress(&m_view, Qt::LeftButton, {}, from);
        // Twelve moves of 20 make 240 in all. The small steps with pauses let the table recognise
        // a drag, which a single jump might not.
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(&m_view, from - QPoint(20 * i, 0), 16);
        QTest::mouseRelease(&m_view, Qt::LeftButton, {}, from - QPoint(240, 0), 16);
        // Less than the 240 dragged, since a scroller takes up movement only after its drag
        // threshold.
        QTRY_VERIFY2(table->property("contentX").toReal() > 150,
                     qPrintable(QString::number(table->property("contentX").toReal())));
        QCOMPARE(page->property("contentY").toReal(), pageY);

        // At the end: the copy buttons inside the window, the values whole.
        table->setProperty("contentX", contentWidth - table->width());
        const QList<QQuickItem *> buttons = findAll(QStringLiteral("copyValue"));
        // Keeps the loop below from passing with too few rows: the title, the comment and the
        // resource already make three.
        QVERIFY(buttons.size() >= 3);
        for (QQuickItem *button : buttons) {
            // Scene coordinates include the scroll offsets. The half pixel allows for rounding in
            // the layout.
            const QRectF rect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(rect.left() >= 0 && rect.right() <= size.width() + 0.5,
                     qPrintable(QStringLiteral("%1 %2").arg(rect.left()).arg(rect.right())));
        }
        // Only the right edge is checked against the window, as a wide value may reach out of it
        // on the left. Not being truncated means that the text is not elided.
        for (QQuickItem *value : findAll(QStringLiteral("value"))) {
            const QRectF rect = value->mapRectToScene(QRectF(0, 0, value->width(), value->height()));
            QVERIFY(rect.right() <= size.width() + 0.5);
            QCOMPARE(value->property("truncated").toBool(), false);
        }
    }

    // On the desktop the picture stands on a card 360 by 360 with 24 around
    // it, its corners rounded with the card's radius less 8 (none under
    // Material 2, whose cards round by 4). Where the renderer draws shader
    // effects, the corner of the picture shows the card, not the picture.
    void pictureStandsOnACard_data()
    {
        QTest::addColumn<int>("standard");
        QTest::newRow("Material 2") << 2;
        QTest::newRow("Material 3") << 3;
    }
    void pictureStandsOnACard()
    {
        QFETCH(int, standard);
        useTheme(false, LayoutVariant::desktop, standard);
        // The size stays as it is here, so restoring the theme is enough.
        const auto restore = qScopeGuard([this] { useTheme(false); });
        show(testsupport::fixture(QStringLiteral("tone.mp3")));
        QTRY_VERIFY(!findAll(QStringLiteral("pictureCard")).isEmpty());
        QQuickItem *band = findAll(QStringLiteral("pictureBand")).first();
        QQuickItem *card = findAll(QStringLiteral("pictureCard")).first();
        QQuickItem *picture = findAll(QStringLiteral("picture")).first();
        QTRY_VERIFY(band->isVisible());
        QCOMPARE(card->size(), QSizeF(360, 360));
        QCOMPARE(card->y(), 24.0);
        // 360 for the card plus 24 above and 24 below, 408 in all.
        QCOMPARE(band->height(), 360.0 + 48.0);
        // Centred: in a band 1280 wide the card starts at 460.
        QCOMPARE(card->x(), (band->width() - 360) / 2);
        QCOMPARE(card->property("effectiveElevation").toReal(), qreal(Layouts::instance().theme()->card().elevation));
        QCOMPARE(picture->size(), QSizeF(360, 360));
        const qreal cardRadius = Layouts::instance().theme()->card().radius;
        const qreal radius = picture->property("radius").toReal();
        // Held at 0 because the difference can be negative: a card radius of 4 gives -4, which
        // means square corners.
        QCOMPARE(radius, std::max<qreal>(0, cardRadius - 8));
        if (standard == 3)
            QVERIFY(radius > 0);
        QTRY_COMPARE(picture->property("status").toInt(), 1); // ready
        // The software renderer does not draw shader effects, so there the rounding layer must
        // stay off and no pixels are compared.
        const bool software = m_view.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        QCOMPARE(picture->property("layer").value<QObject *>()->property("enabled").toBool(), radius > 0 && !software);
        if (radius > 0 && !software) {
            const QImage shot = m_view.grabWindow();
            // Half a pixel inside the square corner, which a rounding cuts away. The second point
            // lies 4 beyond the radius both ways: with a radius of 4 it is at (8, 8), well within
            // the picture.
            const QPointF corner = picture->mapToScene(QPointF(0.5, 0.5));
            const QPointF inside = picture->mapToScene(QPointF(radius + 4, radius + 4));
            const QColor cover(0xC0, 0x30, 0x20);
            // Each channel may differ by up to 23, so a red of 170 still matches the cover's 192
            // and one of 168 does not.
            const auto near = [](QColor a, QColor b) {
                return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24
                    && std::abs(a.blue() - b.blue()) < 24;
            };
            // Shows first that the picture is drawn at all; otherwise an empty card would satisfy
            // the corner check.
            QVERIFY2(near(shot.pixelColor(inside.toPoint()), cover), qPrintable(shot.pixelColor(inside.toPoint()).name()));
            QVERIFY2(!near(shot.pixelColor(corner.toPoint()), cover), qPrintable(shot.pixelColor(corner.toPoint()).name()));
        }
    }

    // On a phone, with a cover over the table: scrolled to the page's end
    // and the table's right end, the last row's copy button lies clear of
    // the floating "copy as JSON" button, and a tap on it copies that row.
    void lastCopyButtonClearOfTheFloatingButton_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("standard");
        QTest::newRow("360x640, Material 2") << QSize(360, 640) << 2;
        QTest::newRow("360x640, Material 3") << QSize(360, 640) << 3;
        QTest::newRow("412x915, Material 2") << QSize(412, 915) << 2;
    }
    void lastCopyButtonClearOfTheFloatingButton()
    {
        QFETCH(QSize, size);
        QFETCH(int, standard);
        useTheme(false, LayoutVariant::mobile, standard);
        m_view.resize(size);
        const auto restore = qScopeGuard([this] {
            m_view.setSource(QUrl());
            useTheme(false);
            m_view.resize(1280, 800);
        });
        QTRY_COMPARE(m_view.size(), size);
        show(testsupport::fixture(QStringLiteral("tone.flac")));
        QList<QQuickItem *> bands = findAll(QStringLiteral("pictureBand"));
        QVERIFY(!bands.isEmpty() && bands.first()->isVisible());
        // value(0) gives null for an empty list, where first() would assert, so the check below
        // can report it.
        auto *table = findAll(QStringLiteral("table")).value(0);
        QVERIFY(table);
        auto *page = m_view.rootObject()->property("content").value<QQuickItem *>()->property("flickable").value<QQuickItem *>();
        QVERIFY(page);
        // The page must be longer than the window, or there would be no end to scroll to and
        // nothing would be tested.
        QTRY_VERIFY(page->property("contentHeight").toReal() > page->height());
        page->setProperty("contentY", page->property("contentHeight").toReal() - page->height());
        table->setProperty("contentX", table->property("contentWidth").toReal() - table->width());
        QQuickItem *fab = findAll(QStringLiteral("copyJsonButton")).value(0);
        QVERIFY(fab && fab->isVisible());
        const QList<QQuickItem *> buttons = findAll(QStringLiteral("copyValue"));
        QVERIFY(!buttons.isEmpty());
        // The last in tree order, taken as the last row; the value compared below is picked the
        // same way, so both belong to one row.
        QQuickItem *last = buttons.constLast();
        const QRectF button = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        const QRectF floating = fab->mapRectToScene(QRectF(0, 0, fab->width(), fab->height()));
        QVERIFY2(!button.intersects(floating), qPrintable(QStringLiteral("the copy button at %1,%2, the floating one at %3,%4")
                                                              .arg(button.x()).arg(button.y()).arg(floating.x()).arg(floating.y())));
        QVERIFY(QRectF(0, 0, size.width(), size.height()).contains(button));
        // The tap lands on that row's button.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(&m_view, Qt::LeftButton, {}, button.center().toPoint());
        const QString value = findAll(QStringLiteral("value")).constLast()->property("text").toString();
        QVERIFY(!value.isEmpty());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), value);
    }

    void screenshots()
    {
        // Other platforms skip, so an ordinary run writes no pictures.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken under Xvfb");
        for (const bool dark : {false, true}) {
            useTheme(dark);
            show(testsupport::fixture(QStringLiteral("tone.mp3")));
            // Gives the cover and any animation time to settle before the window is grabbed.
            QTest::qWait(400);
            const QString name = QStringLiteral("%1/file_info_%2.png")
                                     .arg(qEnvironmentVariable("SONARELL_BINARY_DIR"), dark ? "dark" : "light");
            QVERIFY(m_view.grabWindow().save(name));
        }
        useTheme(false);
    }
};

// The style has to be chosen before any QML that imports Controls is loaded. The fixture holds a
// window, so it is created after the application and destroyed before it. A function name among
// the arguments makes qExec run that test alone.
int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    FileInfoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_file_info.moc"
