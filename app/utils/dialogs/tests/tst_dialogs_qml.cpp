// The standard dialogs in a real window of the offscreen platform, shown by
// the window's presenter, with a fake file picker and a real playlist store.
#include "app/localization/localization.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/tests/test_helpers.h"
#include "layouts/src/theme/theme_extensions.h"
#include "medialibrary/playlists/playlists.h"
#include "testing/wait_for.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QWindow>
#include <QTemporaryDir>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using medialibrary::Playlists;

class TestHost : public QObject, public FilePicker
{
    Q_OBJECT
    // What the next file dialog answers; empty: it is cancelled.
    Q_PROPERTY(QString pickerAnswer MEMBER m_answer FINAL)
    Q_PROPERTY(QStringList lastFilters MEMBER m_filters FINAL)

public:
    TestHost()
    {
        // The desktop layout unless SONARELL_LAYOUT_VARIANT selects another one.
        m_theme = makeTheme(static_cast<int>(platformLayoutVariant()), 2);
        Layouts::instance().setTheme(m_theme.get());
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        m_store = std::make_unique<Playlists>(
            m_dir.path(), []() -> QCoro::Task<> { co_return; },
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](QString) -> QCoro::Task<std::optional<medialibrary::Track>> { co_return std::nullopt; });
        testsupport::waitFor(m_store->populate());
        Dialogs::instance().setFilePicker(this);
        Dialogs::instance().setPlaylists([this] { return m_store.get(); });
    }
    ~TestHost() override
    {
        Dialogs::instance().setFilePicker(nullptr);
        Dialogs::instance().setPlaylists({});
        testsupport::waitFor(m_store->close());
    }

    Q_INVOKABLE QStringList playlistNames() const
    {
        QStringList names;
        for (const auto &playlist : m_store->playlists())
            names << playlist.name;
        return names;
    }
    Q_INVOKABLE int pending() const { return Dialogs::instance().openCount(); }
    // Asks for a playlist to add a bare address to.
    Q_INVOKABLE QCoro::QmlTask addToPlaylist(const QString &uri, const QString &title)
    {
        return [](QString uri, QString title) -> QCoro::Task<QVariant> {
            std::optional<Playable> playable = Playable{uri, title, {}, {}};
            QCoro::Task<> adding = Dialogs::instance().showAddToPlaylistDialog(playable, std::nullopt, {});
            co_await std::move(adding);
            co_return QVariant(true);
        }(uri, title);
    }
    // The addresses in the playlist at index of the store's order.
    Q_INVOKABLE QStringList entriesOf(int index) const
    {
        const QList<medialibrary::Playlist> playlists = m_store->playlists();
        if (index < 0 || index >= playlists.size())
            return {};
        QStringList uris;
        for (const auto &entry : testsupport::waitFor(m_store->playlistEntries(playlists.at(index))))
            uris << entry.uri.value_or(QString());
        return uris;
    }
    // The layouts' theme in force, light or dark (Material 2).
    Q_INVOKABLE void useDarkTheme(bool dark)
    {
        if (!dark) {
            Layouts::instance().setTheme(m_theme.get());
            return;
        }
        ThemeBuildContext context;
        AnimationDuration durations;
        durations.fast = std::chrono::milliseconds(150);
        durations.medium = std::chrono::milliseconds(300);
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, dark ? ThemeMode::dark : ThemeMode::light,
                                       durations);
        data.extensions.layoutVariant = LayoutVariantThemeExtension{platformLayoutVariant()};
        data.extensions.materialStandard = MaterialStandard{2};
        auto theme = std::make_unique<Theme>(std::move(data));
        Layouts::instance().setTheme(theme.get());
        m_previous.push_back(std::move(theme));
    }
    // A folder for the toolkit's pickers to list: a file with a long name,
    // a short one, one of 3 GiB, and a folder whose name holds "&" with a
    // long-named file and a folder in it. Returns its path.
    Q_INVOKABLE QString makePickerFolder()
    {
        const QDir root(m_dir.filePath(QStringLiteral("picker")));
        const QString longName = QStringLiteral("Track 1 - a title that is really quite long so that it will never "
                                                "fit in the row of the picker, however wide.mp3");
        const QString ampersand = QStringLiteral("Symphonies & Other Works");
        QDir().mkpath(root.filePath(ampersand + QStringLiteral("/Disc 1")));
        for (const QString &file : {root.filePath(longName), root.filePath(QStringLiteral("short.mp3")),
                                    root.filePath(ampersand + QLatin1Char('/') + longName)}) {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(2048, 'x')) != 2048)
                return {};
        }
        // A file of 3 GiB, sparse.
        QFile big(root.filePath(QStringLiteral("big.flac")));
        if (!big.open(QIODevice::WriteOnly) || !big.resize(qint64(3) << 30))
            return {};
        return root.path();
    }
    // The toolkit's dialog of the class open in any window, or null.
    Q_INVOKABLE QObject *openPicker(const QString &className) const
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            const QList<QObject *> objects = window->findChildren<QObject *>();
            for (QObject *object : objects) {
                if (object->inherits(className.toLatin1().constData()) && object->property("opened").toBool())
                    return object;
            }
        }
        return nullptr;
    }
    // Makes a playlist in the store.
    Q_INVOKABLE void createPlaylist(const QString &name) { testsupport::waitFor(m_store->create(name)); }
    // Adds count bare addresses to the playlist of that name.
    Q_INVOKABLE void addEntries(const QString &name, int count)
    {
        // A copy: each new entry reads the store's list again.
        const QList<medialibrary::Playlist> playlists = m_store->playlists();
        for (const medialibrary::Playlist &playlist : playlists) {
            if (playlist.name != name)
                continue;
            for (int i = 0; i < count; ++i) {
                const QString uri = QStringLiteral("/music/%1 %2.mp3").arg(name).arg(i);
                testsupport::waitFor(m_store->createEntry(playlist, {std::nullopt, uri, uri}));
            }
        }
    }

    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        m_filters = nameFilters;
        const QString answer = m_answer;
        if (answer.isEmpty())
            co_return std::nullopt;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickDirectory() override { co_return std::nullopt; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Theme> m_theme;
    std::vector<std::unique_ptr<Theme>> m_previous;
    std::unique_ptr<Playlists> m_store;
    QString m_answer;
    QStringList m_filters;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *)
    {
        m_host = std::make_unique<TestHost>();
        qmlRegisterSingletonInstance("DialogsTest", 1, 0, "TestHost", m_host.get());
    }
    void cleanupTestCase() { m_host.reset(); }

private:
    std::unique_ptr<TestHost> m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_dialogs_qml, Setup)
#include "tst_dialogs_qml.moc"
