// The real file and folder pickers in the whole program on a real X server:
// the header's open button (through its chooser's FILE row) and the tag
// button open the toolkit's file dialog, the folder picker its folder
// dialog; each shows its files and closes with Escape, and the program goes
// on. Pictures of the open dialogs go to the build folder's "screenshots".

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/startup/application.h"
#include "app/utils/dialogs/dialogs.h"
#include "platform/async.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::screenshotPath;

} // namespace

class PickerRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;

    QQuickWindow *window() const { return m_application->window(); }

    // The toolkit's own dialog of the class (its file or folder dialog),
    // when one is open.
    QObject *openDialog(const char *className) const
    {
        const QList<QObject *> objects = window()->findChildren<QObject *>();
        for (QObject *object : objects) {
            if (object->inherits(className) && object->property("opened").toBool())
                return object;
        }
        return nullptr;
    }

    QQuickItem *item(const QString &name) const { return window()->findChild<QQuickItem *>(name); }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // The dialog shows the music folder's file, then Escape closes it. A
    // file dialog opens in the music folder and says what it offers in
    // words.
    void seeAndClose(const char *className, const QString &picture, const QString &filterStart = {})
    {
        QTRY_VERIFY_WITH_TIMEOUT(openDialog(className), 20000);
        QObject *dialog = openDialog(className);
        if (!filterStart.isEmpty()) {
            const QUrl folder = dialog->property("currentFolder").toUrl();
            QCOMPARE(QDir(folder.toLocalFile()).canonicalPath(), QDir(m_dir.filePath(QStringLiteral("music"))).canonicalPath());
            const QStringList filters = dialog->property("nameFilters").toStringList();
            QVERIFY(!filters.isEmpty());
            QVERIFY2(filters.first().startsWith(filterStart), qPrintable(filters.first()));
            QVERIFY2(!filters.first().contains(u'['), qPrintable(filters.first()));
        }
        QTest::qWait(500); // its folder listing and a few frames
        QImage image = window()->grabWindow();
        QVERIFY(image.save(screenshotPath(picture)));
        // Modal like every dialog of the program: the page under it is
        // dimmed (its light background turns grey) and takes no click.
        QVERIFY(dialog->property("modal").toBool());
        QVERIFY(dialog->property("dim").toBool());
        const QRgb corner = image.pixel(image.width() - 3, image.height() / 2);
        QVERIFY2(qGray(corner) < 200, qPrintable(QColor(corner).name()));
        window()->requestActivate();
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("opened").toBool(), 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.mp3")),
                            m_dir.filePath(QStringLiteral("music/tone.mp3"))));
        // Started elsewhere: the pickers still open in the music folder.
        QDir::setCurrent(m_dir.filePath(QStringLiteral("home")));

        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void openButtonOpensTheFilePicker()
    {
        click(item(QStringLiteral("playFileOrUrlButton")));
        QTRY_VERIFY(item(QStringLiteral("fileRow")));
        click(item(QStringLiteral("fileRow")));
        seeAndClose("QQuickFileDialogImpl", QStringLiteral("picker-open-file.png"), QStringLiteral("Audio files and playlists ("));
        // A cancelled file dialog leaves the chooser open; Escape closes it.
        QQuickItem *fileRow = item(QStringLiteral("fileRow"));
        QVERIFY(fileRow && fileRow->isVisible());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!item(QStringLiteral("fileRow")) || !item(QStringLiteral("fileRow"))->isVisible());
    }

    void tagButtonOpensTheFilePicker()
    {
        click(item(QStringLiteral("editTagsButton")));
        seeAndClose("QQuickFileDialogImpl", QStringLiteral("picker-edit-tags.png"), QStringLiteral("Audio files ("));
    }

    void folderPickerOpens()
    {
        struct Answer
        {
            std::optional<QString> chosen = QStringLiteral("unset");
            bool finished = false;
        };
        auto answer = std::make_shared<Answer>();
        platform::runDetached([](std::shared_ptr<Answer> answer) -> QCoro::Task<> {
            answer->chosen = co_await Dialogs::instance().pickDirectory();
            answer->finished = true;
        }(answer));
        seeAndClose("QQuickFolderDialogImpl", QStringLiteral("picker-folder.png"));
        QTRY_VERIFY(answer->finished);
        QVERIFY(!answer->chosen.has_value());
    }

    // Settings' ADD FOLDER through the toolkit's folder dialog: it opens in
    // the user's music folder, not where the program was started; a double
    // click goes into a folder, and OPEN then adds the folder the dialog
    // shows (also one without sub-folders), or the sub-folder the user
    // picked there with a click.
    void addFolderChoosesTheFolderShown_data()
    {
        QTest::addColumn<QString>("enter");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a folder with sub-folders") << "Albums" << QString() << "Albums";
        QTest::newRow("a folder without sub-folders") << "Singles" << QString() << "Singles";
        QTest::newRow("a sub-folder picked") << "Live" << "Disc 2" << "Live/Disc 2";
    }
    void addFolderChoosesTheFolderShown()
    {
        QFETCH(QString, enter);
        QFETCH(QString, pick);
        QFETCH(QString, expected);
        const QDir music(m_dir.filePath(QStringLiteral("home/Music")));
        for (const char *folder : {"Albums/First", "Albums/Second", "Singles", "Live/Disc 1", "Live/Disc 2"})
            QVERIFY(music.mkpath(QString::fromLatin1(folder)));
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);

        if (!programrun::namedIn(window(), QStringLiteral("addFolderButton"))) {
            click(programrun::namedIn(window(), QStringLiteral("settingsButton")));
            QTRY_VERIFY(programrun::namedIn(window(), QStringLiteral("addFolderButton")));
            QTRY_VERIFY(!programrun::namedIn(window(), QStringLiteral("rootStack"))->property("busy").toBool());
        }
        click(programrun::namedIn(window(), QStringLiteral("addFolderButton")));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog("QQuickFolderDialogImpl"), 20000);
        QObject *dialog = openDialog("QQuickFolderDialogImpl");
        const auto shown = [dialog] { return QDir(dialog->property("currentFolder").toUrl().toLocalFile()).canonicalPath(); };
        QCOMPARE(shown(), music.canonicalPath());
        auto *listing = dialog->property("contentItem").value<QQuickItem *>();
        QVERIFY(listing);
        const auto row = [listing](const QString &name) -> QQuickItem * {
            return programrun::firstVisible(listing, [&](QQuickItem *item) {
                return item->property("fileName").toString() == name && item->property("fileIsDir").toBool();
            });
        };
        const auto centre = [this](QQuickItem *item) {
            return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        };

        QTRY_VERIFY(row(enter));
        QTest::mouseDClick(window(), Qt::LeftButton, {}, centre(row(enter)));
        QTRY_COMPARE(shown(), QDir(music.filePath(enter)).canonicalPath());
        if (!pick.isEmpty()) {
            QTRY_VERIFY(row(pick));
            QTest::mouseClick(window(), Qt::LeftButton, {}, centre(row(pick)));
        } else if (enter == QStringLiteral("Albums")) {
            // Its sub-folders are listed, none of them chosen.
            QTRY_VERIFY(row(QStringLiteral("First")));
            QTest::qWait(200);
        }
        auto *footer = dialog->property("footer").value<QQuickItem *>();
        QQuickItem *open = programrun::firstVisible(footer, [](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton") && item->property("text").toString() == QStringLiteral("Open");
        });
        QVERIFY(open);
        QTRY_VERIFY2(open->isEnabled(), "OPEN is enabled");
        click(open);
        QTRY_VERIFY(!dialog->property("opened").toBool());

        const QString folder = QDir::cleanPath(music.filePath(expected));
        QTRY_VERIFY2_WITH_TIMEOUT(Configuration::instance().mediaLibraryDirectories().contains(folder),
                                  qPrintable(Configuration::instance().mediaLibraryDirectories().join(u", ")), 20000);
        for (const QString &stored : Configuration::instance().mediaLibraryDirectories())
            QVERIFY2(!stored.startsWith(folder + u'/'), qPrintable(stored));
    }

    void cleanupTestCase()
    {
        // The program is still there and closes in order.
        QVERIFY(programrun::closeProgram());
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<PickerRunTest>(argc, argv);
}
#include "picker_run_test.moc"
