// A cover on a real X server: an Image bound to the resolver shows the red
// picture; the file is overwritten with blue (as a tag edit does) and the
// decoded red one stays until reset(), after which the new generation shows
// blue. An Image stepped through many covers (a queue skipped through) leaves
// few decoded pictures behind.
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"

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

// Runs QML images against the real resolver, image provider and decoded-picture cache, and judges
// them by grabbed window pixels and by the cache's counters. Each case first registers its
// subjects with the process-wide CoverResolver, then adds a CoverImageProvider to an engine of its
// own, and QML asks for addresses by key. The provider turns such an address back into a file
// through the look-ups given with the subject. As the cases share one resolver, each uses keys of
// its own. Locals are declared so that the window goes first, then the QML object, then the
// engine.
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

namespace {

// A failed save marks the test as failed, but QVERIFY only returns from this helper, so the caller
// runs on.
void fill(const QString &path, Qt::GlobalColor color)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "JPG", 95));
}

// JPEG and scaling shift colours a little, so each channel may be off by up to 39. Red and blue
// differ by 255 in two channels and cannot be confused.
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
        // The space and the question mark must survive the trip through a URL, where a bare
        // question mark would start the query.
        subject.key = QStringLiteral("/music/a song?.mp3");
        // The captured path lives in the closure, not in the coroutine's frame. Nothing suspends
        // before co_return, so it is read while the closure is still being called.
        subject.getFile = [file]() -> QCoro::Task<std::optional<QString>> { co_return file; };
        subject.getFallbackFile = [file]() -> QCoro::Task<QString> { co_return file; };
        // Registers the look-ups under the key; this has to come before the image loads, as the
        // provider can only resolve keys the resolver knows.
        resolver.cover(subject);

        QQmlEngine engine;
        // The engine takes ownership of the provider.
        engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&resolver));
        QQmlComponent component(&engine);
        // The binding reads revision only to depend on it: address() is a plain call, so without
        // that read a reset would not make the source be worked out again.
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
        // This sets the visual parent only; the unique_ptr still owns the item.
        image->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::currentPath()) + "/screenshots";
        QDir().mkpath(folder);
        // Takes the middle from the grabbed image's own size, which is in device pixels and can
        // exceed 100 x 100. Repeated calls under one name overwrite the screenshot, so the last
        // grab remains.
        auto centre = [&](const char *name) {
            const QImage grabbed = window.grabWindow();
            grabbed.save(folder + "/cover_" + name + ".png");
            return grabbed.pixelColor(grabbed.width() / 2, grabbed.height() / 2);
        };
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QTRY_VERIFY2(near(centre("red"), Qt::red), qPrintable(centre("red").name()));

        // Same file, new content: nothing asks again yet.
        fill(file, Qt::blue);
        // Lets the event loop run, so that an unwanted reload would have time to show; an
        // immediate check would prove nothing.
        QTest::qWait(200);
        QVERIFY(near(centre("still_red"), Qt::red));

        // Image loads again only when its source changes, so the new generation in the address is
        // what brings the blue picture in.
        const QUrl before = image->property("source").toUrl();
        resolver.reset(subject.key);
        QTRY_VERIFY2(image->property("source").toUrl() != before, qPrintable(before.toString()));
        QTRY_VERIFY2(near(centre("blue"), Qt::blue), qPrintable(centre("blue").name()));
    }

    void skippingThroughCoversKeepsFewDecoded()
    {
        QTemporaryDir dir;
        CoverResolver &resolver = CoverResolver::instance();
        QStringList keys;
        for (int i = 0; i < 12; ++i) {
            const QString file = dir.filePath(QStringLiteral("cover%1.jpg").arg(i));
            // Neighbouring covers differ in colour.
            fill(file, i % 2 ? Qt::red : Qt::blue);
            CoverSubject subject;
            subject.key = QStringLiteral("/music/skipped %1.mp3").arg(i);
            subject.getFile = [file]() -> QCoro::Task<std::optional<QString>> { co_return file; };
            subject.getFallbackFile = [file]() -> QCoro::Task<QString> { co_return file; };
            resolver.cover(subject);
            keys << subject.key;
        }
        const qint64 idleCap = 4 * 1024 * 1024;
        // Four bytes a pixel make 1,440,000 bytes, so two idle pictures fit the cap of 4,194,304
        // and a third does not. All twelve would take 17,280,000.
        const qint64 one = 600 * 600 * 4;
        // Shared with the provider, so the test can read the counters of the very cache that the
        // loads fill.
        auto cache = std::make_shared<CoverImageCache>(CoverImageCache::defaultCapacity, idleCap);
        QQmlEngine engine;
        engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&resolver, nullptr, cache));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import Sonarell.Utils
Image {
    property string key
    width: 300; height: 300
    sourceSize: Qt.size(600, 600)
    source: key.length > 0 ? CoverResolver.address(key) : ""
}
)",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *image = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(300, 300);
        image->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QString &key : keys) {
            image->setProperty("key", key);
            // Waiting here makes every cover finish loading instead of being dropped for the next;
            // the comparison below ties the result to this key.
            QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
            QCOMPARE(image->property("source").toUrl(), QUrl(resolver.address(key)));
        }
        // Every picture was decoded at 600 x 600 into the cache; what no view
        // holds stays within the idle cap, but for what Qt Quick let go of
        // after the last decode. Besides it: the one shown and what Qt Quick
        // keeps of the last ones (at most 2 MiB).
        QVERIFY2(cache->idleBytes() <= idleCap + one, qPrintable(QString::number(cache->idleBytes())));
        // The bound is 8,514,304 bytes, which five whole pictures (7,200,000) meet and six
        // (8,640,000) break.
        QVERIFY2(cache->bytes() <= idleCap + 3 * one, qPrintable(QString::number(cache->bytes())));
        cache->trim();
        QVERIFY2(cache->idleBytes() <= idleCap, qPrintable(QString::number(cache->idleBytes())));
        // Guards against the limits above being met by a cache that kept nothing.
        QVERIFY(cache->count() >= 1);
    }

    // Many items without a picture show the default one: views of one file
    // at one size share one decoded picture, drawn at the size asked for.
    void oneFileIsDecodedOnceForEveryKey()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("default.jpg"));
        fill(file, Qt::red);
        CoverResolver &resolver = CoverResolver::instance();
        for (int i = 0; i < 3; ++i) {
            CoverSubject subject;
            subject.key = QStringLiteral("/music/no cover %1.mp3").arg(i);
            // No cover of its own, so the resolver turns to the fallback file, the same for all
            // three keys.
            subject.getFile = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
            subject.getFallbackFile = [file]() -> QCoro::Task<QString> { co_return file; };
            resolver.cover(subject);
        }
        auto cache = std::make_shared<CoverImageCache>();
        QQmlEngine engine;
        engine.addImageProvider(CoverResolver::providerName, new CoverImageProvider(&resolver, nullptr, cache));
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import Sonarell.Utils
Row {
    Repeater {
        model: 3
        Image {
            width: 100; height: 100
            sourceSize: Qt.size(100, 100)
            source: CoverResolver.address("/music/no cover " + index + ".mp3")
        }
    }
}
)",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *row = qobject_cast<QQuickItem *>(object.get());
        QQuickWindow window;
        window.resize(300, 100);
        row->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(row->childItems().size(), 4); // the repeater's three and itself
        for (QQuickItem *child : row->childItems()) {
            // The Repeater is an item without a status property, so it is passed over.
            if (child->property("status").isValid())
                QTRY_COMPARE(child->property("status").toInt(), 1); // Image.Ready
        }
        // The three addresses differ by key, so a single entry of 40,000 bytes shows that the
        // cache goes by file and size.
        QCOMPARE(cache->count(), 1);
        QCOMPARE(cache->bytes(), qint64(100 * 100 * 4));
        const QImage grabbed = window.grabWindow();
        // The middles of three images, each 100 wide, side by side.
        for (int x : {50, 150, 250})
            QVERIFY2(near(grabbed.pixelColor(x, 50), Qt::red), qPrintable(grabbed.pixelColor(x, 50).name()));
    }
};

QTEST_MAIN(CoverPixels)
#include "tst_cover_pixels.moc"
