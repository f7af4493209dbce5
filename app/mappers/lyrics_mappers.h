#pragma once

#include "app/models/lyric.h"

#include <QList>
#include <QString>

#include <optional>

// Timed lyrics in LRC form: the validity test, our parser and the writer.
namespace LyricsMappers {

// One timed line of an LRC text.
struct LrcLine
{
    qint64 time = 0; // milliseconds
    QString text;
    bool operator==(const LrcLine &) const = default;
};

// An LRC text taken apart: the "offset" tag (milliseconds) when present and
// valid, and the timed lines in time order (lines of equal time keep their
// order in the text).
struct LrcDocument
{
    std::optional<qint64> offset;
    QList<LrcLine> lines;
};

// Whether a text counts as LRC: somewhere on one line "[", at least one
// digit, at least one further character, "]".
bool isLrc(const QString &text);

// Parses an LRC text. A line may start with several time tags
// ([mm:ss], [mm:ss.x], [mm:ss.xx], [mm:ss.xxx]; ":" is accepted before the
// fraction too); it then stands once for each of them. Header tags are
// skipped, except [offset:±N]. A time that does not fit in 64-bit
// milliseconds makes its tag invalid; a line without a valid time tag is
// skipped.
LrcDocument parseLrc(const QString &text);

// The lines of an LRC text as Lyric records: the offset (0 when absent) added
// to each line's time, the text trimmed. A line whose shifted time would not
// fit in 64 bits is left out.
QList<Lyric> lyricsFromLrc(const QString &text);

// Lines as LRC: one "[mm:ss.xx]text\n" per record, minutes within the hour,
// hundredths truncated; a negative time is written as 00:00.00.
QString toLrc(const QList<Lyric> &lyrics);

// Lines in the form the lyrics cache keeps web lyrics in: a JSON array of
// {"timestamp": integer, "text": text}, which reads back identical whatever
// the texts hold (brackets, line breaks, white space), unlike LRC.
QString toCacheText(const QList<Lyric> &lyrics);
// The lines of a text in that form; none when the text is not in it.
std::optional<QList<Lyric>> fromCacheText(const QString &text);

} // namespace LyricsMappers
