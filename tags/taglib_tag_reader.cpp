#include "tags/taglib_tag_reader.h"

#include "tags/tag_helper.h"
#include "tags/tag_writer.h"

#include "platform/async.h"

namespace tags {

TagWriter2TagReader::TagWriter2TagReader(TagReaderConfiguration configuration)
    : PlatformTagReader(std::move(configuration)), m_helper(TagHelper::create())
{
}

TagWriter2TagReader::~TagWriter2TagReader() = default;

std::shared_ptr<PlatformTagReader> platformTagReaderFactoryImpl(const TagReaderConfiguration &configuration)
{
    return std::make_shared<TagWriter2TagReader>(configuration);
}

QCoro::Task<TagMap> TagWriter2TagReader::metadata(QString uri, std::optional<QString> coverFile,
                                                  std::chrono::milliseconds timeout)
{
    if (m_disposed)
        throw DisposedException();
    const auto helper = m_helper;
    const QString context = QStringLiteral("TagWriter2TagReader.metadata: ") + uri;
    TagMap map;

    // Each step gets the time-out once the helper reaches it; one that
    // outlasts it kills the helper, which ends the steps after it.
    // Sent together; the helper runs them in this order and answers at once.
    std::optional<TagHelper::Batch> batch(std::in_place, helper);
    TagWriter writer(localPath(uri), helper, timeout);
    auto properties = writer.getProperties();
    std::optional<QCoro::Task<bool>> cover;
    if (coverFile)
        cover = writer.saveCover(*coverFile);
    auto disposal = writer.dispose();
    batch.reset();

    // A file that does not open fails every step alike: say so once.
    bool invalid = false;
    try {
        const PropertyMap read = co_await properties;
        for (auto it = read.begin(); it != read.end(); ++it) {
            QStringList values = it.value();
            values.removeAll(QString());
            const QString joined = values.join(u';');
            if (!joined.isEmpty())
                map.insert(it.key(), joined);
        }
    } catch (const InvalidFileException &e) {
        invalid = true;
        platform::printError(context, e);
    } catch (const std::exception &e) {
        platform::printError(context, e);
    }

    if (cover) {
        try {
            co_await *cover;
        } catch (const InvalidFileException &e) {
            if (!invalid)
                platform::printError(context, e);
        } catch (const std::exception &e) {
            platform::printError(context, e);
        }
    }

    try {
        co_await disposal;
    } catch (const InvalidFileException &e) {
        if (!invalid)
            platform::printError(context, e);
    } catch (const std::exception &e) {
        platform::printError(context, e);
    }
    co_return map;
}

Tags TagWriter2TagReader::serialize(const QString &uri, const TagMap &map) const
{
    Tags tags;
    tags.uri = uri;
    tags.title = map.value(QStringLiteral("TITLE")).value_or(baseName(uri));
    tags.album = map.value(QStringLiteral("ALBUM")).value_or(QString());

    std::optional<QString> albumArtist = map.value(QStringLiteral("ALBUMARTIST"));
    if (!albumArtist) {
        const QStringList artists = splitTagValue(map.value(QStringLiteral("ARTIST")));
        if (!artists.isEmpty())
            albumArtist = artists.first();
    }
    tags.albumArtist = splitTagValue(albumArtist).join(QStringLiteral(", "));

    tags.discNumber = parseInteger(map.value(QStringLiteral("DISCNUMBER"))).value_or(0);
    const auto trackNumber = map.value(QStringLiteral("TRACKNUMBER"));
    tags.trackNumber = parseInteger(trackNumber).value_or(0);
    if (trackNumber && trackNumber->contains(u'/'))
        tags.albumLength = parseInteger(trackNumber->mid(trackNumber->lastIndexOf(u'/') + 1)).value_or(0);

    if (const auto date = map.value(QStringLiteral("DATE"))) {
        const QStringList parts = configuration().splitDateOnlyBetweenValues ? date->split(u';', Qt::SkipEmptyParts)
                                                                             : splitTagValue(date);
        if (!parts.isEmpty())
            tags.year = parseInteger(splitDateTagValue(parts.last().trimmed())).value_or(0);
    }

    tags.lyrics = map.value(QStringLiteral("LYRICS")).value_or(QString());
    tags.duration = 0;
    tags.bitrate = 0;
    tags.timestamp = modificationTime(uri).value_or(QDateTime::currentDateTimeUtc());
    const auto artists = map.value(QStringLiteral("ARTISTS"));
    tags.artists = splitTagValue(artists ? artists : map.value(QStringLiteral("ARTIST")));
    tags.genres = splitTagValue(map.value(QStringLiteral("GENRE")));
    return tags;
}

QCoro::Task<> TagWriter2TagReader::dispose()
{
    m_disposed = true;
    m_helper->shutdown();
    co_return;
}

} // namespace tags
