/*
 * Turns raw tag texts and file addresses into clean values, and chains a reader's two virtual
 * steps into one awaitable call. The text helpers are pure functions of their arguments; the
 * member form of splitTagValue() only passes on the configuration stored at construction. The path
 * helpers build on each other: nativePath() falls back to localPath(), and modificationTime()
 * tries nativePath() before the address as given.
 */
#include "tags/platform_tag_reader.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace tags {

const TagReaderConfiguration &tagReaderConfiguration()
{
    // Built once, on the first call, and alive until the program ends, so the returned reference
    // may be kept.
    static const TagReaderConfiguration configuration{
        .splitDateOnlyBetweenValues = false,
        .keepExemptNamesWhole = true,
        .exemptNames = {
            QStringLiteral("AC/DC"),
            QStringLiteral("Earth, Wind & Fire"),
            QStringLiteral("Crosby, Stills, Nash & Young"),
            QStringLiteral("Emerson, Lake & Palmer"),
            QStringLiteral("Tyler, The Creator"),
        },
    };
    return configuration;
}

PlatformTagReader::PlatformTagReader(TagReaderConfiguration configuration)
    : m_configuration(std::move(configuration))
{
}

PlatformTagReader::~PlatformTagReader() = default;

QCoro::Task<Tags> PlatformTagReader::parse(QString uri, std::optional<QString> coverFile,
                                           std::chrono::milliseconds timeout)
{
    // The address is copied into the call, not moved, because serialize() needs it again after the
    // await.
    const TagMap map = co_await metadata(uri, std::move(coverFile), timeout);
    co_return serialize(uri, map);
}

QCoro::Task<> PlatformTagReader::dispose()
{
    co_return;
}

QStringList PlatformTagReader::splitTagValue(const std::optional<QString> &value) const
{
    return splitTagValue(m_configuration, value);
}

QStringList PlatformTagReader::splitTagValue(const TagReaderConfiguration &configuration,
                                             const std::optional<QString> &value)
{
    QStringList result;
    if (!value)
        return result;
    QString text = *value;
    if (configuration.keepExemptNamesWhole) {
        // This has to run before the split, since the names themselves contain separators. "Queen;
        // AC/DC" gives "AC/DC" first and leaves "Queen; ", which then yields "Queen".
        for (const auto &name : configuration.exemptNames) {
            if (!name.isEmpty() && text.contains(name)) {
                text.remove(name);
                if (!result.contains(name))
                    result.append(name);
            }
        }
    }
    // "//" between two names leaves an empty part, which is dropped like any
    // other, so splitting at each single separator character is the same.
    qsizetype start = 0;
    // Takes the text from start up to, but not including, end, then moves start past the
    // separator. "A, B;A" gives "A" and "B"; the second "A" is dropped as a duplicate.
    const auto take = [&](qsizetype end) {
        const QString part = text.mid(start, end - start).trimmed();
        if (!part.isEmpty() && !result.contains(part))
            result.append(part);
        start = end + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u';' || c == u',' || c == u'/' || c == u'\\' || c == u'|')
            take(i);
    }
    // The last part has no separator after it; without this call a single name would give an empty
    // list.
    take(text.size());
    return result;
}

std::optional<QString> PlatformTagReader::splitDateTagValue(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    // "20240131" gives "2024". Eight characters such as "99-01-02" fail here, as "99-0" is no
    // integer, and go on to the separator search, which gives "99".
    if (text.size() == 8) {
        if (const auto year = parseInteger(text.left(4)))
            return QString::number(*year);
    }
    // Starts at the full length, so a text without separators is returned whole; the loop keeps
    // the earliest separator found.
    qsizetype end = text.size();
    for (const QChar separator : {u'.', u'-', u'/'}) {
        const auto at = text.indexOf(separator);
        if (at >= 0 && at < end)
            end = at;
    }
    return text.left(end).trimmed();
}

std::optional<qint64> PlatformTagReader::parseInteger(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    // The sign is taken off by hand and the rest must be ASCII digits, so "+-5" and "- 5" are
    // refused. A number too large for qint64 gives none.
    const auto read = [](QStringView text) -> std::optional<qint64> {
        text = text.trimmed();
        const bool negative = text.startsWith(u'-');
        if (negative || text.startsWith(u'+'))
            text = text.mid(1);
        if (text.isEmpty())
            return std::nullopt;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        bool ok = false;
        const qint64 number = text.toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
        return negative ? -number : number;
    };
    if (const auto whole = read(*value))
        return whole;
    const auto slash = value->indexOf(u'/');
    if (slash >= 0)
        return read(QStringView(*value).left(slash));
    return std::nullopt;
}

QString PlatformTagReader::localPath(const QString &uri)
{
    if (uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(uri);
        if (url.isValid() && url.isLocalFile())
            return url.toLocalFile();
    }
    return uri;
}

QByteArray PlatformTagReader::nativePath(const QString &uri)
{
    if (uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(uri);
        // A URI with a host is left to localPath(), because the path alone would lose the host.
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty()) {
            const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
            // An escape such as %E9 alone is not valid UTF-8: it decodes to a replacement
            // character, and the round trip differs. Only then are the raw bytes returned; other
            // names take the common route below.
            if (QString::fromUtf8(path).toUtf8() != path)
                return path;
        }
    }
    return QFile::encodeName(QDir::cleanPath(localPath(uri)));
}

QString PlatformTagReader::baseName(const QString &uri)
{
    QString path = localPath(uri);
    // "/music/album/" gives "album"; the length check stops "/" from being chopped to nothing.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

namespace {

// One stat() call: reading scans ask this for every file.
std::optional<QDateTime> modificationTimeOf(const QByteArray &path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    // Kept in UTC: the same instant without a time-zone look-up per file.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

} // namespace

std::optional<QDateTime> PlatformTagReader::modificationTime(const QString &uri)
{
    if (uri.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(uri, QUrl::StrictMode);
        if (url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            if (auto time = modificationTimeOf(nativePath(uri)))
                return time;
        }
    }
    // Also reached when the URI's path could not be queried, so a file whose plain name begins
    // with "file:" is still found.
    return modificationTimeOf(QFile::encodeName(uri));
}

} // namespace tags
