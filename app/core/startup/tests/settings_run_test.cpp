// The whole program on a real X server, started with no music folder: the
// settings button opens the settings page, its add-folder button (the folder
// chosen through a stand-in for the desktop's folder dialog) adds a folder of
// generated audio files, and their tracks reach the library, the stored
// setting and the page's statistics. A picture of the page goes to the build
// folder's "screenshots".

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/startup/application.h"
#include "app/utils/dialogs/dialogs.h"
#include "testing/test_support.h"
#include "testing/wait_for.h"
#include "window/framewright.h"
#include "app/core/startup/tests/program_run.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::screenshotPath;

// The folder the user would pick in the desktop's dialog.
class ChosenFolder : public FilePicker
{
public:
    QString folder;
    int asked = 0;
    QCoro::Task<std::optional<QString>> pickFile(QStringList) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickDirectory() override
    {
        ++asked;
        co_return QString(folder); // a copy: co_return would move the member out

    }
};

} // namespace

class SettingsRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Application> m_application;
    ChosenFolder m_picker;

    QQuickWindow *window() const { return m_application->window(); }

    // The visible item of that name, if any, along the visual tree (the
    // delegates of views have no object parent).
    static QQuickItem *find(QQuickItem *from, const QString &name)
    {
        if (!from || !from->isVisible())
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem *child : from->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem *item(const QString &name) const { return find(window()->contentItem(), name); }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(programrun::useThrowAwayHome(m_dir, false));
        // No music folder configured.
        {
            configuration::Database database(m_dir.filePath(QStringLiteral("config")));
            testsupport::waitFor(database.setValue(QStringLiteral("MEDIA_LIBRARY_DIRECTORIES"),
                                                   configuration::EntryType::json,
                                                   configuration::EntryValues{.jsonValue = QJsonArray{}}));
            testsupport::waitFor(database.close());
        }
        // The folder to add: generated audio files.
        m_picker.folder = m_dir.filePath(QStringLiteral("music"));
        QCOMPARE(testsupport::copyFixtures(m_picker.folder).size(), testsupport::audioFixtureNames().size());

        m_application = std::make_unique<Application>(QStringList{});
        QVERIFY(m_application->createWindow());
        QVERIFY(testsupport::waitFor(m_application->start()));
        QTRY_VERIFY_WITH_TIMEOUT(m_application->rootStarted(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        Dialogs::instance().setFilePicker(&m_picker);
    }

    void addingAFolderFillsTheLibrary()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QVERIFY(library.directories().isEmpty());
        QCOMPARE(library.tracks().size(), 0);

        click(item(QStringLiteral("settingsButton")));
        QTRY_VERIFY(item(QStringLiteral("settingsScreen")));
        QTRY_VERIFY(item(QStringLiteral("noFoldersText")));
        // The page has finished coming in.
        QTRY_VERIFY(!item(QStringLiteral("rootStack"))->property("busy").toBool());
        click(item(QStringLiteral("addFolderButton")));
        QTRY_COMPARE(m_picker.asked, 1);

        const QString folder = QDir::cleanPath(m_picker.folder);
        QTRY_COMPARE(library.directories(), QStringList{folder});
        QTRY_VERIFY_WITH_TIMEOUT(!library.refreshing() && !library.scanning(), 60000);
        QTRY_COMPARE(library.tracks().size(), testsupport::audioFixtureNames().size());
        // The setting is stored once the library has taken the folder, a
        // moment after its scan may have ended.
        QTRY_COMPARE(Configuration::instance().mediaLibraryDirectories(), QStringList{folder});
        {
            Configuration stored(Configuration::instance().directory());
            testsupport::waitFor(stored.refresh());
            testsupport::waitFor(stored.database().close());
            QCOMPARE(stored.mediaLibraryDirectories(), QStringList{folder});
        }
        // The page shows the folder and the counts.
        QTRY_VERIFY(item(QStringLiteral("folderPath")));
        QCOMPARE(item(QStringLiteral("folderPath"))->property("text").toString(), folder);
        QTRY_COMPARE(item(QStringLiteral("statsRow"))->property("count").toString(),
                     QString::number(library.tracks().size()));
        QTest::qWait(300);
        QVERIFY(window()->grabWindow().save(screenshotPath(QStringLiteral("settings-program.png"))));
    }

    void cleanupTestCase()
    {
        QVERIFY(programrun::closeProgram());
    }
};

int main(int argc, char **argv)
{
    return programrun::runAsTheProgram<SettingsRunTest>(argc, argv);
}
#include "settings_run_test.moc"
