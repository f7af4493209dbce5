/*
 * Turns an asset address into a path below the executable's folder, encoding the key segment by
 * segment, and throws unless a file is found there.
 */
#include "player/native/asset_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <stdexcept>

namespace player {

QString AssetLoader::encodeAssetKey(const QString &uri)
{
    static const QString scheme = QStringLiteral("asset://");
    QString key = uri.mid(uri.lastIndexOf(scheme) + scheme.size());
    if (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    QStringList segments = key.split(QLatin1Char('/'));
    for (QString &segment : segments)
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment, "!~*'()"));
    return segments.join(QLatin1Char('/'));
}

QString AssetLoader::load(const QString &uri)
{
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/")
                                         + encodeAssetKey(uri));
    // A folder at that path fails just as a missing file does.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(QStringLiteral("Unable to load asset: %1").arg(path).toStdString());
    return path;
}

} // namespace player
