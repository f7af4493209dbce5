#include "tags/taglib_tag_reader.h"

#include "tags/helper_protocol.h"
#include "tags/tag_helper.h"
#include "tags/tag_writer.h"

#include "platform/async.h"
#include "platform/inconclusive_error.h"

#include <QDir>
#include <QLoggingCategory>
#include <QFile>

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

Q_LOGGING_CATEGORY(lcTagReader, "sonarell.tags")

namespace {

// What the helper connection's thread made of a read's reply.
struct DecodedRead {
    TagMap map;
    bool malformed = false;
    bool coverFailed = false;
    std::string coverError;
    std::optional<Tags> tags;
};

// The property map of a read's reply (status Ok), then the cover step.
DecodedRead decodeRead(const std::string &payload)
{
    DecodedRead decoded;
    helper::Decoder in(payload);
    const auto count = in.u32();
    for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
        const std::string key = in.bytes();
        const auto values = in.u32();
        QString joined;
        for (std::uint32_t v = 0; v < values && in.ok(); ++v) {
            const std::string value = in.bytes();
            if (value.empty())
                continue;
            if (!joined.isEmpty())
                joined += u';';
            joined += QString::fromUtf8(value.data(), qsizetype(value.size()));
        }
        if (!key.empty() && !joined.isEmpty())
            decoded.map.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), joined);
    }
    const auto cover = helper::CoverResult(in.u8());
    if (cover == helper::CoverResult::Failed) {
        decoded.coverFailed = true;
        decoded.coverError = in.bytes();
    }
    if (!in.ok() || !in.atEnd()) {
        decoded.map = TagMap();
        decoded.malformed = true;
    }
    return decoded;
}

} // namespace

struct TagWriter2TagReader::Read {
    TagMap map;
    std::optional<Tags> tags;
};

QCoro::Task<TagMap> TagWriter2TagReader::metadata(QString uri, std::optional<QString> coverFile,
                                                  std::chrono::milliseconds timeout)
{
    Read result = co_await read(std::move(uri), std::move(coverFile), timeout, false);
    co_return std::move(result.map);
}

QCoro::Task<Tags> TagWriter2TagReader::parse(QString uri, std::optional<QString> coverFile,
                                             std::chrono::milliseconds timeout)
{
    Read result = co_await read(uri, std::move(coverFile), timeout, true);
    if (result.tags)
        co_return std::move(*result.tags);
    co_return serialize(uri, result.map);
}

QCoro::Task<TagWriter2TagReader::Read> TagWriter2TagReader::read(QString uri, std::optional<QString> coverFile,
                                                                 std::chrono::milliseconds timeout, bool withTags)
{
    if (m_disposed)
        throw DisposedException();
    const auto helper = m_helper;
    Read result;

    // One request does the whole read (open, properties, cover file,
    // close): one round trip to the helper. The read gets the time-out once
    // the helper reaches it; outlasting it kills the helper.
    helper::Encoder request;
    request.u8(std::uint8_t(helper::Op::Read)).u32(0).bytes(nativePath(uri).toStdString());
    request.u8(coverFile ? 1 : 0);
    if (coverFile)
        request.bytes(QFile::encodeName(QDir::cleanPath(*coverFile)).toStdString());

    // A good reply is decoded (and mapped to Tags) where it arrives, off
    // this thread.
    TagHelper::ReplyDecoder decoder = [configuration = configuration(), uri, withTags](const TagHelper::Reply &reply) {
        if (helper::Status(reply.status) != helper::Status::Ok)
            return std::any();
        DecodedRead decoded = decodeRead(reply.payload);
        if (withTags && !decoded.malformed)
            decoded.tags = TagWriter2TagReader::serialize(configuration, uri, decoded.map);
        return std::any(std::move(decoded));
    };

    try {
        const std::string frame = request.finish();
        TagHelper::Reply reply;
        // A read queued behind one that killed its helper (a time-out, a
        // crash) was never worked on: it goes to the next helper.
        // A helper that stops under a read for another reason than its
        // time-out (killed from outside, out of memory) says nothing about
        // the file either.
        for (int attempt = 1;; ++attempt) {
            try {
                const auto generation = helper->ensureStarted();
                reply = co_await helper->request(frame, generation, timeout, decoder);
                break;
            } catch (const TagHelperNotReachedError &e) {
                if (m_disposed || attempt == kMaxAttempts)
                    throw platform::InconclusiveError(e.what());
            } catch (const TagHelperError &e) {
                throw platform::InconclusiveError(e.what());
            }
        }
        switch (helper::Status(reply.status)) {
        case helper::Status::Ok:
            break;
        case helper::Status::InvalidFile:
            throw InvalidFileException();
        case helper::Status::Unreadable:
            throw platform::InconclusiveError("cannot open the file: " + helper::Decoder(reply.payload).bytes());
        default:
            throw TagWriterIoException("the tag helper refused the read: "
                                       + helper::Decoder(reply.payload).bytes());
        }
        DecodedRead *decoded = std::any_cast<DecodedRead>(&reply.decoded);
        DecodedRead here;
        if (!decoded) {
            here = decodeRead(reply.payload);
            decoded = &here;
        }
        if (decoded->malformed)
            throw TagWriterIoException("the tag helper sent a malformed reply");
        result.map = std::move(decoded->map);
        result.tags = std::move(decoded->tags);
        if (decoded->coverFailed)
            platform::printError(QStringLiteral("TagWriter2TagReader.metadata: ") + uri,
                                 TagWriterIoException(decoded->coverError));
    } catch (const platform::TimeoutError &e) {
        // A read that outlasted its time-out says nothing about the file:
        // the caller must not take file-name defaults for its tags (a scan
        // would store them and never read the file again).
        platform::printWarning(lcTagReader(), QStringLiteral("TagWriter2TagReader.metadata: ") + uri, e);
        throw;
    } catch (const platform::InconclusiveError &e) {
        // Neither does a read whose helper died under it or that could not
        // open the file.
        platform::printWarning(lcTagReader(), QStringLiteral("TagWriter2TagReader.metadata: ") + uri, e);
        throw;
    } catch (const InvalidFileException &e) {
        // Not audio TagLib knows (a scan meets many): one line, the name
        // stands in for the tags.
        platform::printWarning(lcTagReader(), QStringLiteral("TagWriter2TagReader.metadata: ") + uri, e);
    } catch (const std::exception &e) {
        platform::printError(QStringLiteral("TagWriter2TagReader.metadata: ") + uri, e);
    }
    co_return result;
}

Tags TagWriter2TagReader::serialize(const QString &uri, const TagMap &map) const
{
    return serialize(configuration(), uri, map);
}

Tags TagWriter2TagReader::serialize(const TagReaderConfiguration &configuration, const QString &uri, const TagMap &map)
{
    const auto splitTagValue = [&configuration](const std::optional<QString> &value) {
        return PlatformTagReader::splitTagValue(configuration, value);
    };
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
        const QStringList parts = configuration.splitDateOnlyBetweenValues ? date->split(u';', Qt::SkipEmptyParts)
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
