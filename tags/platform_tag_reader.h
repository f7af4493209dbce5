#pragma once

#include "tags/tag_map.h"
#include "tags/tag_reader_configuration.h"
#include "tags/tags.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace tags {

// A way of reading tags: metadata() fetches a file's raw tag map (and, on
// request, writes its embedded cover to a file), serialize() maps a raw map
// to Tags, parse() chains the two. Also the helpers that every reader uses
// on tag texts.
//
// A reader must outlive the calls running on it; the TagReader facade holds
// it so that it does.
class PlatformTagReader
{
public:
    explicit PlatformTagReader(TagReaderConfiguration configuration);
    virtual ~PlatformTagReader();

    PlatformTagReader(const PlatformTagReader &) = delete;
    PlatformTagReader &operator=(const PlatformTagReader &) = delete;

    const TagReaderConfiguration &configuration() const { return m_configuration; }

    virtual QCoro::Task<TagMap> metadata(QString uri, std::optional<QString> coverFile,
                                         std::chrono::milliseconds timeout) = 0;
    virtual Tags serialize(const QString &uri, const TagMap &map) const = 0;
    // metadata() then serialize(); a reader may do both in one step.
    virtual QCoro::Task<Tags> parse(QString uri, std::optional<QString> coverFile, std::chrono::milliseconds timeout);
    virtual QCoro::Task<> dispose();
    // How many calls a caller that wants throughput may keep running on this
    // reader at once; more queue up inside the reader.
    virtual int pipelineDepth() const { return 1; }

    // Splits a list of names at ";", ",", "//", "/", "\" and "|", keeping the
    // exempt names whole: the exempt names found come first, in their set's
    // order, then the other names in text order, each once.
    QStringList splitTagValue(const std::optional<QString> &value) const;
    // The same with a given configuration (safe on any thread).
    static QStringList splitTagValue(const TagReaderConfiguration &configuration, const std::optional<QString> &value);
    // The year part of a date text: eight characters starting with four
    // digits give those digits as a number, otherwise the text before the
    // first ".", "-" or "/".
    static std::optional<QString> splitDateTagValue(const std::optional<QString> &value);
    // A decimal integer with optional sign and blanks around it, or the part
    // before the first "/" read that way ("3/12" gives 3).
    static std::optional<qint64> parseInteger(const std::optional<QString> &value);

protected:
    // The last-modification time of the file an address names: a "file" URI's
    // path first, then the address as a plain path; none when neither exists.
    static std::optional<QDateTime> modificationTime(const QString &uri);
    // The local path of an address: a "file" URI's path, else the address.
    static QString localPath(const QString &uri);
    // The same as the file system's bytes: a "file" URI's escapes give the
    // name's very bytes (a name that is not UTF-8 has no exact text form).
    static QByteArray nativePath(const QString &uri);
    // The last path segment of an address, extension kept.
    static QString baseName(const QString &uri);

private:
    TagReaderConfiguration m_configuration;
};

} // namespace tags
