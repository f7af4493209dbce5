/*
 * Supplies the background pictures: a fixed pair of resource names and the readable files of one
 * user folder. load() builds the user list anew and emits visualsChanged() on every path, since
 * the directory is published too; files added later show up only after another load().
 */
#include "app/state/now_playing_visuals_notifier.h"

#include <QDir>
#include <QImageReader>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVisuals, "sonarell.visuals")

NowPlayingVisualsNotifier &NowPlayingVisualsNotifier::instance()
{
    static NowPlayingVisualsNotifier *notifier = new NowPlayingVisualsNotifier;
    return *notifier;
}

NowPlayingVisualsNotifier *NowPlayingVisualsNotifier::create(QQmlEngine *, QJSEngine *)
{
    NowPlayingVisualsNotifier *notifier = &instance();
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

void NowPlayingVisualsNotifier::ensureInitialized(const QString &configurationDirectory)
{
    static bool done = false;
    // A later call is ignored even when it names another directory.
    if (done)
        return;
    done = true;
    instance().load(configurationDirectory);
}

QStringList NowPlayingVisualsNotifier::assetVisuals() const
{
    QStringList visuals;
    for (int i = 0; i < 2; ++i)
        visuals << QStringLiteral("assets/visuals/%1.webp").arg(i);
    return visuals;
}

void NowPlayingVisualsNotifier::load(const QString &configurationDirectory)
{
    m_directory = QDir(configurationDirectory).filePath(kFolderName);
    m_userVisuals.clear();
    QDir folder(m_directory);
    if (!folder.exists()) {
        if (!QDir().mkpath(m_directory))
            qCWarning(lcVisuals) << "cannot create" << m_directory;
        emit visualsChanged();
        return;
    }
    // Subfolders are not searched, and names sort as text, so "10.jpg" comes before "2.jpg".
    const QStringList names = folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        // canRead() makes a quick check without decoding the whole picture, so a damaged file can
        // pass here and still fail when shown.
        QImageReader reader(path);
        if (reader.canRead())
            m_userVisuals << path;
        else
            qCInfo(lcVisuals) << "not a picture, left out:" << path;
    }
    emit visualsChanged();
}
