/*
 * Exercises a notifier that turns the cover of the playing item into a colour palette, and a
 * second one that lists pictures to show while playing. A palette test builds its notifier around
 * resolver(), which notes the request, may wait at the gate, and then looks the title up in the
 * cover table. init() rebuilds that shared state before a test function runs, so covers and gated
 * titles must be changed before the update() that should see them. Palettes arrive through the
 * event loop, which is why results are awaited with QTRY macros and the absence of a signal is
 * checked after a short wait.
 */
#include "app/state/now_playing_color_palette_notifier.h"
#include "app/state/now_playing_visuals_notifier.h"

#include "platform/async.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opened once by the test; resolutions of gated items wait for it.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Read before waiting: a signal emitted earlier does not wake a coroutine that starts to wait
    // afterwards, so without the flag a late resolution would hang.
    bool isOpen = false;
    void open()
    {
        // Set before the signal goes out, so that whatever the signal resumes already finds the
        // gate open.
        isOpen = true;
        emit opened();
    }
signals:
    void opened();
};

// The title is what matters here: it is the key into m_covers and m_gated. The resolver does not
// look at the file URI.
Playable item(const QString &name)
{
    return Playable{QStringLiteral("file:///music/") + name + QStringLiteral(".flac"), name, {}, {}};
}

} // namespace

// One object serves the whole run, so the directory and the members below persist between test
// functions unless init() resets them.
class TestNowPlayingColorPaletteNotifier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QHash<QString, QString> m_covers; // title -> file
    QStringList m_resolved;           // titles, in the order asked
    // Titles whose resolution is held until the gate opens; the others are answered without
    // suspending.
    QSet<QString> m_gated;
    // Replaced by init(), so a gate opened in one test is closed again for the next.
    Gate *m_gate = nullptr;

    // A single flat colour stored as PNG, which is lossless, lets the tests expect a palette of
    // exactly that one colour.
    QString writeCover(const QString &name, const QColor &color)
    {
        QImage image(120, 120, QImage::Format_RGB32);
        image.fill(color);
        const QString path = m_dir.filePath(name + QStringLiteral(".png"));
        image.save(path);
        return path;
    }

    // The returned callable captures this, so a notifier holding it must not outlive the test
    // object. The capture lives in the lambda and not in the coroutine frame, so the callable
    // itself must also stay alive until a suspended task ends. The item is taken by value for the
    // same reason: the copy in the frame survives the wait.
    NowPlayingColorPaletteNotifier::CoverResolver resolver()
    {
        return [this](Playable playable) -> QCoro::Task<std::optional<QString>> {
            // Noted before the wait, so a request held at the gate already counts as asked.
            m_resolved << playable.title;
            if (m_gated.contains(playable.title) && !m_gate->isOpen)
                co_await qCoro(m_gate, &Gate::opened);
            // Looked up after the wait, so the cover used is the one in the table when the gate
            // opens.
            const QString path = m_covers.value(playable.title);
            // An unknown title yields an empty string, reported as "no cover". That differs from
            // "broken", which does resolve to a path.
            if (path.isEmpty())
                co_return std::nullopt;
            co_return path;
        };
    }

    // No palette and an empty palette look the same here; hasPalette() tells them apart.
    static QList<QColor> colors(const NowPlayingColorPaletteNotifier &notifier)
    {
        return notifier.palette().value_or(QList<QColor>{});
    }

private slots:
    // Qt Test calls this before each test function. The cover files are written again under the
    // same names.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_covers.clear();
        m_resolved.clear();
        m_gated.clear();
        m_covers["red"] = writeCover("red", QColor(200, 0, 0));
        m_covers["blue"] = writeCover("blue", QColor(0, 0, 200));
        m_covers["green"] = writeCover("green", QColor(0, 160, 0));
        // The file exists and resolves, but its content does not decode as an image. This drives
        // the error path, as opposed to the path without a cover.
        const QString text = m_dir.filePath("broken.jpg");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text, not a picture");
        m_covers["broken"] = text;
        // On the first run the pointer is null, and deleting null does nothing.
        delete m_gate;
        m_gate = new Gate;
    }

    // Five updates with one item must lead to one resolution and one signal: the first makes the
    // item current, and the repeats find it so.
    void sameItemStartsNothing()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        QSignalSpy changed(&notifier, &NowPlayingColorPaletteNotifier::paletteChanged);
        for (int tick = 0; tick < 5; ++tick)
            platform::runDetached(notifier.update(item("red")));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(m_resolved, QStringList{"red"});
        QCOMPARE(colors(notifier), QList<QColor>{QColor(200, 0, 0)});
        QVERIFY(notifier.hasPalette());
        QCOMPARE(notifier.paletteList(), QVariantList{QVariant::fromValue(QColor(200, 0, 0))});
    }

    // Red is asked first and held at the gate while green and blue arrive. Once it opens, red's
    // result is already stale, green is skipped without being resolved, and blue alone is
    // published.
    void onlyTheNewestItemIsPublished()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        QSignalSpy changed(&notifier, &NowPlayingColorPaletteNotifier::paletteChanged);
        m_gated << "red";
        platform::runDetached(notifier.update(item("red")));
        platform::runDetached(notifier.update(item("green")));
        platform::runDetached(notifier.update(item("blue")));
        // Runs the event loop for a while, so that a result published too early would show up in
        // the count.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 0);
        m_gate->open();
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(colors(notifier), QList<QColor>{QColor(0, 0, 200)});
        // The queued computation for green was stale when its turn came.
        QCOMPARE(m_resolved, (QStringList{"red", "blue"}));
        // A second wait, to catch a late signal from one of the superseded items.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 1);
    }

    // Broken fails only after blue has been asked for, so its error belongs to an item that is no
    // longer current and must not clear green's palette on the way to blue.
    void staleErrorKeepsThePalette()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        platform::runDetached(notifier.update(item("green")));
        QTRY_VERIFY(notifier.hasPalette());
        QSignalSpy changed(&notifier, &NowPlayingColorPaletteNotifier::paletteChanged);
        // Holds the state at the moment of each signal. A palette dropped and then restored would
        // leave a false in this list, which the final colours alone would not reveal.
        QList<bool> published;
        connect(&notifier, &NowPlayingColorPaletteNotifier::paletteChanged, this,
                [&] { published << notifier.hasPalette(); });
        // Without the gate, broken could fail while still current, which is the case of
        // currentErrorDropsThePalette().
        m_gated << "broken";
        platform::runDetached(notifier.update(item("broken")));
        platform::runDetached(notifier.update(item("blue")));
        m_gate->open();
        QTRY_COMPARE(changed.count(), 1);
        QTest::qWait(50);
        QCOMPARE(published, QList<bool>{true});
        QCOMPARE(colors(notifier), QList<QColor>{QColor(0, 0, 200)});
    }

    // The counterpart of the stale error: here broken is still the current item when it fails, so
    // red's palette must not stay on display for it.
    void currentErrorDropsThePalette()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        platform::runDetached(notifier.update(item("red")));
        QTRY_VERIFY(notifier.hasPalette());
        platform::runDetached(notifier.update(item("broken")));
        QTRY_VERIFY(!notifier.hasPalette());
        QVERIFY(notifier.paletteList().isEmpty());
    }

    void resetCurrentRecomputes()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        platform::runDetached(notifier.update(item("red")));
        QTRY_VERIFY(notifier.hasPalette());
        // The title stays the same and only the cover behind it changes, so update() alone would
        // see nothing new.
        m_covers["red"] = writeCover("red-replaced", QColor(0, 0, 200));
        // Makes the next update() with the same item count as a new one; compare
        // sameItemStartsNothing(), where a repeat is ignored.
        notifier.resetCurrent();
        QVERIFY(notifier.hasPalette()); // the palette stays meanwhile
        platform::runDetached(notifier.update(item("red")));
        QTRY_COMPARE(colors(notifier), QList<QColor>{QColor(0, 0, 200)});
        QCOMPARE(m_resolved, (QStringList{"red", "red"}));
    }

    void clearForgetsEverything()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        platform::runDetached(notifier.update(item("red")));
        QTRY_VERIFY(notifier.hasPalette());
        QSignalSpy changed(&notifier, &NowPlayingColorPaletteNotifier::paletteChanged);
        notifier.clear();
        // Checked without waiting: clear() has to emit before it returns.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!notifier.hasPalette());
        QVERIFY(!notifier.current().has_value());
    }

    // An item that resolves to no cover is not an error, yet it too must remove the palette of the
    // item before it.
    void noCoverGivesNoPalette()
    {
        NowPlayingColorPaletteNotifier notifier(resolver());
        platform::runDetached(notifier.update(item("red")));
        QTRY_VERIFY(notifier.hasPalette());
        platform::runDetached(notifier.update(item("without cover")));
        QTRY_VERIFY(!notifier.hasPalette());
    }

    // Of the four files, a.png and b.jpg are listed. The picture in "sub" is left out because
    // subfolders are not searched, and x.jpg because its content is text despite the suffix.
    void visualsKeepOnlyPictures()
    {
        QTemporaryDir config;
        QDir folder(config.filePath(NowPlayingVisualsNotifier::kFolderName));
        QVERIFY(folder.mkpath("."));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(folder.filePath("a.png")));
        QVERIFY(picture.save(folder.filePath("b.jpg")));
        QVERIFY(folder.mkpath("sub"));
        QVERIFY(picture.save(folder.filePath("sub/c.png")));
        QFile text(folder.filePath("x.jpg"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello");
        // Closing flushes the buffered text to disk, so that load() examines the real content and
        // not an empty file.
        text.close();

        NowPlayingVisualsNotifier visuals;
        visuals.load(config.path());
        QCOMPARE(visuals.directory(), folder.path());
        QCOMPARE(visuals.userVisuals(), (QStringList{folder.filePath("a.png"), folder.filePath("b.jpg")}));
        QCOMPARE(visuals.assetVisuals(), (QStringList{"assets/visuals/0.webp", "assets/visuals/1.webp"}));
    }

    // The pictures that ship with the program are there, as the named
    // pictures, and differ from each other.
    void assetVisualsArePictures()
    {
        NowPlayingVisualsNotifier visuals;
        QList<QImage> pictures;
        for (const QString &name : visuals.assetVisuals()) {
            // The ":/" prefix reads from the resources compiled into the binary, not from the
            // working directory.
            QImageReader reader(QStringLiteral(":/") + name);
            QCOMPARE(reader.format(), QByteArray("webp"));
            const QImage picture = reader.read();
            QVERIFY2(!picture.isNull(), qPrintable(name + QStringLiteral(": ") + reader.errorString()));
            QVERIFY(picture.width() >= 1024 && picture.height() >= 600);
            pictures << picture;
        }
        QCOMPARE(pictures.size(), 2);
        QVERIFY(pictures.first() != pictures.last());
    }

    // The temporary directory starts out empty, so load() itself has to create the folder, and
    // then finds no pictures in it.
    void missingVisualsFolderIsCreated()
    {
        QTemporaryDir config;
        NowPlayingVisualsNotifier visuals;
        visuals.load(config.path());
        QVERIFY(QDir(visuals.directory()).exists());
        QVERIFY(visuals.userVisuals().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestNowPlayingColorPaletteNotifier)
#include "tst_now_playing_color_palette_notifier.moc"
