// A cover on a real X server: an Image bound to the resolver shows the red
// picture; the file is overwritten with blue (as a tag edit does) and the
// decoded red one stays until reset(), after which the new generation shows
// blue.
#include "app/utils/cover_image_provider.h"
#include "app/utils/cover_resolver.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// A statically linked QML module is registered through its plugin, which has to be imported in the
// executable.
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

// Writes a picture of one colour over whatever is at the path, so the same call makes the first
// cover and replaces it later.
void fill(const QString &path, Qt::GlobalColor color)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "JPG", 95));
}

// JPEG is lossy, so the channels may differ by up to 39; pure red and pure blue are 255 apart in
// two channels and cannot be confused.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

class CoverPixels : public QObject
{
    Q_OBJECT

private slots:
    void redThenBlueAfterReset()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cover.jpg"));
        fill(file, Qt::red);
        CoverResolver &resolver = CoverResolver::instance();
        CoverSubject subject;
        // The space and the question mark have a meaning in URLs, so the key also tests its
        // passage through an image address.
        subject.key = QStringLiteral("/music/a song?.mp3");
        subject.getFile = [file]() -> QCoro::Task<std::optional<QString>> { co_return file; };
        subject.getFallbackFile = [file]() -> QCoro::Task<QString> { co_return file; };
        // The QML below names the cover by its key alone, so the subject with its callbacks is
        // handed over first.
        resolver.cover(subject);

        QQmlEngine engine;
        // The engine takes ownership of the provider.
        engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&resolver));
        QQmlComponent component(&engine);
        // Reading revision makes the source binding depend on it; the call to address() alone
        // would not run again after a reset.
        component.setData(R"(
import QtQuick
import Sonarell.Utils
Image {
    width: 100; height: 100
    sourceSize: Qt.size(100, 100)
    source: { CoverResolver.revision; return CoverResolver.address("/music/a song?.mp3") }
}
)",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *image = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(100, 100);
        // An item is drawn only once it has a place in a window's scene. The visual parent does
        // not own it; the unique_ptr does.
        image->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        // Each call grabs a new frame and overwrites the picture of that name, so after a retried
        // check the last frame tried remains.
        auto centre = [&](const char *name) {
            const QImage grabbed = window.grabWindow();
            grabbed.save(folder + "/cover_" + name + ".png");
            return grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2);
        };
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        // A loaded image may not have been drawn yet, so the pixel is polled as well.
        QTRY_VERIFY2(near(centre("red"), Qt::red), qPrintable(centre("red").name()));

        // Same file, new content: nothing asks again yet.
        fill(file, Qt::blue);
        // That nothing changes cannot be polled for, so a fixed wait gives an unwanted reload time
        // to show.
        QTest::qWait(200);
        QVERIFY(near(centre("still_red"), Qt::red));

        // Taken before the reset, which may change the address at once.
        const QUrl before = image->property("source").toUrl();
        resolver.reset(subject.key);
        // Qt Quick caches pictures by address, so the new content needs a new one.
        QTRY_VERIFY2(image->property("source").toUrl() != before, qPrintable(before.toString()));
        QTRY_VERIFY2(near(centre("blue"), Qt::blue), qPrintable(centre("blue").name()));
    }
};

QTEST_MAIN(CoverPixels)
#include "tst_cover_pixels.moc"
