/*
 * Writes the playback state as JSON and reads it back in three ways. fromJson() takes a parsed
 * object and throws on a missing or mistyped required member. fromStoredText() reads the queue
 * directly from the text, leaves the other members to Qt's parser and gives none on anything
 * unexpected. Both end in readState(), which settles values out of range. salvage() instead keeps
 * whatever items and fields can still be read.
 */
#include "app/models/playback_state.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

QJsonObject PlaybackState::toJson() const
{
    QJsonArray queue;
    for (const Playable &playable : playables)
        queue.append(playable.toJson());
    QJsonObject json{
        {QStringLiteral("index"), index},
        {QStringLiteral("playables"), queue},
        {QStringLiteral("rate"), rate},
        {QStringLiteral("pitch"), pitch},
        {QStringLiteral("volume"), volume},
        {QStringLiteral("shuffle"), shuffle},
        {QStringLiteral("loop"), loopToJson(loop)},
        {QStringLiteral("replay_gain"), replayGainToJson(replayGain)},
        {QStringLiteral("replay_gain_preamp"), replayGainPreamp},
        {QStringLiteral("crossfade_duration"), qint64(crossfadeDuration.count())},
    };
    // Left out at 0, which savedPosition() reads back as the same value.
    if (position.count() != 0)
        json.insert(QStringLiteral("position"), qint64(position.count()));
    return json;
}

// Writes the members that toJson() writes, so a change to one belongs in the other too. The queue
// is joined as text and added raw, which avoids building a JSON object for each item.
QString PlaybackState::toJsonText() const
{
    QString queue = QStringLiteral("[");
    for (qsizetype i = 0; i < playables.size(); ++i) {
        if (i > 0)
            queue += QLatin1Char(',');
        queue += playables.at(i).toJsonText();
    }
    queue += QLatin1Char(']');
    platform::JsonWriter writer;
    writer.add("index", index)
        .addRaw("playables", queue)
        .add("rate", rate)
        .add("pitch", pitch)
        .add("volume", volume)
        .add("shuffle", shuffle)
        .add("loop", loopToJson(loop))
        .add("replay_gain", replayGainToJson(replayGain))
        .add("replay_gain_preamp", replayGainPreamp)
        .add("crossfade_duration", qint64(crossfadeDuration.count()));
    if (position.count() != 0)
        writer.add("position", qint64(position.count()));
    return writer.finish();
}

namespace {

Q_LOGGING_CATEGORY(lcPlaybackState, "sonarell.models.playbackstate")

// A saved number outside its range: the field's default is used instead, and
// the rest of the state (the queue above all) is kept.
template<typename T>
T fallBack(QStringView key, T fallback)
{
    qCWarning(lcPlaybackState).noquote()
        << QStringLiteral("The saved \"%1\" is out of range; its default is used").arg(key.toString());
    return fallback;
}

// A number of the saved state taken as a whole number; one beyond the 64-bit
// range reads as that range's end.
qint64 savedInteger(const QJsonObject &json, QStringView key)
{
    try {
        return platform::json::requireTruncatedInteger(json, key);
    } catch (const platform::JsonReadError &) {
        // Reading the number again separates the two failures: a wrong kind throws from here,
        // while a number that is merely too large carries on. So 1e30 gives the largest qint64, a
        // value the callers treat as the sign of an overflow.
        const double number = platform::json::requireNumber(json, key); // rethrows a wrong kind
        return number < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    }
}

// The optional saved position: missing, negative or unreadable is 0.
std::chrono::microseconds savedPosition(const QJsonObject &json)
{
    if (!json.contains(QStringLiteral("position")))
        return std::chrono::microseconds(0);
    try {
        const qint64 position = savedInteger(json, u"position");
        // The largest value stands for an overflow, so it counts as unreadable rather than as a
        // position.
        if (position > 0 && position != std::numeric_limits<qint64>::max())
            return std::chrono::microseconds(position);
    } catch (const std::exception &) {
    }
    return std::chrono::microseconds(0);
}

} // namespace

namespace {

// Reads the stored text's queue items straight from the text: a strict
// reader of the plain form they are written in, which gives up (none) on
// anything else.
class StoredTextReader
{
public:
    // Keeps only a view of the text and a plain pointer, so both must outlive the reader. Without
    // held texts each string gets its own storage.
    StoredTextReader(QStringView text, const PlayableTexts *held) : m_text(text), m_held(held) {}

    // The top-level object: the items of "playables", and every other
    // member as its text, to be read as JSON.
    bool read(QList<Playable> &playables, QString &others)
    {
        // Splits the object in one pass. For example {"index":3,"playables":[...],"rate":1.0}
        // fills the list and leaves {"index":3,"rate":1.0,"playables":[]} in others. After a false
        // return both outputs may be partly filled and must be dropped.
        if (!take(u'{'))
            return false;
        bool queueSeen = false;
        others = QStringLiteral("{");
        if (!take(u'}')) {
            do {
                // Blanks are skipped before the start is noted, so that the copied key begins at
                // its quote.
                skipBlanks();
                const qsizetype keyStart = m_at;
                std::optional<QString> key = string();
                // The key as written, with quotes and escapes, so it can be copied without
                // escaping it again.
                const QStringView keyText = m_text.mid(keyStart, m_at - keyStart);
                if (!key || !take(u':'))
                    return false;
                if (*key == QLatin1String("playables")) {
                    if (queueSeen || !queue(playables))
                        return false;
                    queueSeen = true;
                    // In a do-while loop this jumps to the condition, so the comma after the queue
                    // is still consumed.
                    continue;
                }
                skipBlanks();
                const qsizetype start = m_at;
                if (!skipValue(0))
                    return false;
                if (others.size() > 1)
                    others += QLatin1Char(',');
                others += keyText;
                others += QLatin1Char(':');
                others += m_text.mid(start, m_at - start);
            } while (take(u','));
            if (!take(u'}'))
                return false;
        }
        skipBlanks();
        // Only blanks may follow the closing brace, and a text without a queue is refused.
        if (!queueSeen || m_at != m_text.size())
            return false;
        if (others.size() > 1)
            others += QLatin1Char(',');
        // The empty list stands in for the queue because readState() requires the member even when
        // it is given the items.
        others += QLatin1String("\"playables\":[]}");
        return true;
    }

private:
    // Bounds the recursion of skipValue(), so that deeply nested input ends in a refusal instead
    // of using up the stack.
    static constexpr int kDepth = 64;

    void skipBlanks()
    {
        while (m_at < m_text.size()) {
            const char16_t c = m_text.at(m_at).unicode();
            if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t')
                return;
            ++m_at;
        }
    }
    // Skips blanks and consumes the character only on a match. After a mismatch the position is at
    // the next non-blank character, so callers can try one character after another.
    bool take(char16_t c)
    {
        skipBlanks();
        if (m_at < m_text.size() && m_text.at(m_at).unicode() == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    std::optional<char16_t> hexUnit()
    {
        // All four digits must be there, and the position moves only on success. For "00e9" the
        // unit grows 0, 0, 14, 233.
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        char16_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t d = m_text.at(m_at + k).unicode();
            int digit = -1;
            if (d >= u'0' && d <= u'9')
                digit = d - u'0';
            else if (d >= u'a' && d <= u'f')
                digit = d - u'a' + 10;
            else if (d >= u'A' && d <= u'F')
                digit = d - u'A' + 10;
            if (digit < 0)
                return std::nullopt;
            unit = char16_t(unit * 16 + digit);
        }
        m_at += 4;
        return unit;
    }
    // Reads a quoted string in two stages: a scan that takes the text whole while it has no
    // escape, and a slower loop that starts at the first backslash and decodes the rest.
    std::optional<QString> string()
    {
        skipBlanks();
        if (m_at >= m_text.size() || m_text.at(m_at) != u'"')
            return std::nullopt;
        const qsizetype start = ++m_at;
        // Most texts hold no escape: taken whole.
        while (m_at < m_text.size()) {
            const char16_t c = m_text.at(m_at).unicode();
            if (c == u'"') {
                const QStringView view = m_text.mid(start, m_at - start);
                // Looked up by view, so a text that is already held costs no new storage.
                QString plain = m_held ? m_held->text(view) : view.toString();
                ++m_at;
                return wellFormed(plain) ? std::optional<QString>(std::move(plain)) : std::nullopt;
            }
            if (c == u'\\')
                break;
            // JSON does not allow bare control characters inside a string.
            if (c < 0x20)
                return std::nullopt;
            ++m_at;
        }
        // Keeps what was scanned so far and goes on at the backslash. If the scan ran to the end
        // without a closing quote, the loop below does not run and the result is none.
        QString text = m_text.mid(start, m_at - start).toString();
        while (m_at < m_text.size()) {
            const char16_t c = m_text.at(m_at++).unicode();
            if (c == u'"') {
                // Held texts are plain characters, so one written with escapes can be matched only
                // after decoding.
                if (m_held)
                    text = m_held->text(text);
                return wellFormed(text) ? std::optional<QString>(std::move(text)) : std::nullopt;
            }
            if (c < 0x20)
                return std::nullopt;
            if (c != u'\\') {
                text += QChar(c);
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            switch (m_text.at(m_at++).unicode()) {
            case u'"': text += QLatin1Char('"'); break;
            case u'\\': text += QLatin1Char('\\'); break;
            case u'/': text += QLatin1Char('/'); break;
            case u'b': text += QLatin1Char('\b'); break;
            case u'f': text += QLatin1Char('\f'); break;
            case u'n': text += QLatin1Char('\n'); break;
            case u'r': text += QLatin1Char('\r'); break;
            case u't': text += QLatin1Char('\t'); break;
            case u'u': {
                const std::optional<char16_t> unit = hexUnit();
                if (!unit)
                    return std::nullopt;
                // A character beyond 16 bits is written as two such escapes. Each appends its
                // half, and the pair is judged by wellFormed() once the string is complete.
                text += QChar(*unit);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // No lone surrogate: those the JSON reader may take otherwise.
    static bool wellFormed(const QString &text)
    {
        for (qsizetype k = 0; k < text.size(); ++k) {
            const QChar c = text.at(k);
            if (c.isHighSurrogate()) {
                if (k + 1 >= text.size() || !text.at(k + 1).isLowSurrogate())
                    return false;
                // Steps over the low half of the pair, which the next turn would otherwise take
                // for a lone one.
                ++k;
            } else if (c.isLowSurrogate()) {
                return false;
            }
        }
        return true;
    }
    std::optional<QStringList> texts()
    {
        if (!take(u'['))
            return std::nullopt;
        QStringList list;
        if (take(u']'))
            return list;
        // A comma must be followed by another string, so a trailing comma is refused.
        do {
            std::optional<QString> text = string();
            if (!text)
                return std::nullopt;
            list.append(std::move(*text));
        } while (take(u','));
        if (!take(u']'))
            return std::nullopt;
        return list;
    }
    std::optional<Playable> item()
    {
        if (!take(u'{'))
            return std::nullopt;
        Playable playable;
        // One bit for each member found: uri 1, title 2, subtitle 4, description 8. The members
        // may come in any order, but a repeated or unknown one ends the reading.
        int seen = 0;
        do {
            const std::optional<QString> key = string();
            if (!key || !take(u':'))
                return std::nullopt;
            int bit = 0;
            if (*key == QLatin1String("uri")) {
                bit = 1;
                std::optional<QString> uri = string();
                if (!uri)
                    return std::nullopt;
                playable.uri = std::move(*uri);
            } else if (*key == QLatin1String("title")) {
                bit = 2;
                std::optional<QString> title = string();
                if (!title)
                    return std::nullopt;
                playable.title = std::move(*title);
            } else if (*key == QLatin1String("subtitle") || *key == QLatin1String("description")) {
                bit = *key == QLatin1String("subtitle") ? 4 : 8;
                std::optional<QStringList> list = texts();
                if (!list)
                    return std::nullopt;
                // Swaps the list just read for the held one when they are equal, so the new list
                // can be freed.
                if (m_held)
                    *list = m_held->list(*list);
                (bit == 4 ? playable.subtitle : playable.description) = std::move(*list);
            } else {
                return std::nullopt;
            }
            if (seen & bit)
                return std::nullopt;
            seen |= bit;
        } while (take(u','));
        // 15 is 1 + 2 + 4 + 8, which means that all four members were present.
        if (!take(u'}') || seen != 15)
            return std::nullopt;
        return playable;
    }
    bool queue(QList<Playable> &playables)
    {
        if (!take(u'['))
            return false;
        if (take(u']'))
            return true;
        // Shares equal lists among the items of this queue, including those that the held texts do
        // not cover. It can go away afterwards, since the items keep their own references.
        PlayableListPool lists;
        do {
            std::optional<Playable> playable = item();
            if (!playable)
                return false;
            lists.share(*playable);
            playables.append(std::move(*playable));
        } while (take(u','));
        // Held for the whole session: without the room grown for more.
        playables.squeeze();
        return take(u']');
    }
    // Any JSON value, checked only as far as finding its end; the JSON
    // reader reads it afterwards.
    bool skipValue(int depth)
    {
        if (depth > kDepth)
            return false;
        skipBlanks();
        if (m_at >= m_text.size())
            return false;
        const char16_t c = m_text.at(m_at).unicode();
        if (c == u'"')
            return string().has_value();
        if (c == u'{' || c == u'[') {
            const char16_t close = c == u'{' ? u'}' : u']';
            ++m_at;
            if (take(close))
                return true;
            do {
                // Members of an object need a key and a colon before the value; elements of an
                // array go straight to the value.
                if (c == u'{' && (!string() || !take(u':')))
                    return false;
                if (!skipValue(depth + 1))
                    return false;
            } while (take(u','));
            return take(close);
        }
        // Numbers, true, false and null are taken as one run of letters, digits, signs and points.
        // A run such as "abc" passes here too and is refused when the JSON parser reads the
        // collected members.
        const qsizetype start = m_at;
        while (m_at < m_text.size()) {
            const char16_t d = m_text.at(m_at).unicode();
            if (!(d == u'-' || d == u'+' || d == u'.' || (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'z')
                  || (d >= u'A' && d <= u'Z')))
                break;
            ++m_at;
        }
        // An empty run means that no value stands here, as in {"rate":,}.
        return m_at > start;
    }

    QStringView m_text;
    const PlayableTexts *m_held = nullptr;
    // Index of the next unread UTF-16 unit.
    qsizetype m_at = 0;
};

// fromJson, with the queue's items already read when given.
PlaybackState readState(const QJsonObject &json, const QList<Playable> *items)
{
    using namespace platform::json;
    const PlaybackState defaults;
    PlaybackState state;

    const qint64 index = savedInteger(json, u"index");

    // Required in both cases, although its content is used only when no items were given.
    const QJsonArray queue = requireArray(json, u"playables");
    if (items) {
        state.playables = *items;
    } else {
        state.playables.reserve(queue.size());
        PlayableListPool lists;
        for (const QJsonValue &element : queue) {
            if (!element.isObject())
                throw platform::JsonReadError("\"playables\" must hold objects");
            Playable playable = Playable::fromJson(element.toObject());
            lists.share(playable);
            state.playables.append(std::move(playable));
        }
    }
    const qint64 count = state.playables.size();
    // The index is brought into the queue: with 5 items a saved 9 becomes 4 and -3 becomes 0. An
    // empty queue is handled apart because std::clamp needs a lower bound that is not above the
    // upper one.
    state.index = count == 0 ? 0 : std::clamp<qint64>(index, 0, count - 1);

    state.rate = requireNumber(json, u"rate");
    // Only values above 0 are accepted, for the pitch below as well; others give way to the
    // default with a warning.
    if (state.rate <= 0.0)
        state.rate = fallBack(u"rate", defaults.rate);
    state.pitch = requireNumber(json, u"pitch");
    if (state.pitch <= 0.0)
        state.pitch = fallBack(u"pitch", defaults.pitch);
    // Unlike the rate, a volume out of range moves to the nearest end without a warning.
    state.volume = std::clamp(requireNumber(json, u"volume"), 0.0, PlaybackState::maximumVolume);
    state.shuffle = requireBool(json, u"shuffle");
    // An unknown mode throws and so ends the whole reading; it does not fall back as the numbers
    // do.
    state.loop = loopFromJson(requireString(json, u"loop"));
    state.replayGain = replayGainFromJson(requireString(json, u"replay_gain"));
    state.replayGainPreamp = requireNumber(json, u"replay_gain_preamp");
    const qint64 crossfade = savedInteger(json, u"crossfade_duration");
    // Besides negative lengths this catches the largest value, which savedInteger() returns for an
    // overflow.
    if (crossfade < 0 || crossfade == std::numeric_limits<qint64>::max())
        state.crossfadeDuration = fallBack(u"crossfade_duration", defaults.crossfadeDuration);
    else
        state.crossfadeDuration = std::chrono::microseconds(crossfade);
    state.position = savedPosition(json);
    return state;
}

} // namespace

PlaybackState PlaybackState::fromJson(const QJsonObject &json)
{
    return readState(json, nullptr);
}

// None means only that this reader gave up: the text may still be valid JSON that fromJson() can
// take once parsed. No exception from reading the members leaves the function.
std::optional<PlaybackState> PlaybackState::fromStoredText(QStringView text, const PlayableTexts *texts)
{
    QList<Playable> playables;
    QString others;
    if (!StoredTextReader(text, texts).read(playables, others))
        return std::nullopt;
    QJsonParseError error;
    // Parses the small remainder alone, so the size of the queue does not weigh on the JSON
    // parser.
    const QJsonDocument document = QJsonDocument::fromJson(others.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return readState(document.object(), &playables);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

namespace {

// The balanced JSON array that follows "key": in text, or an empty text.
// Strings are skipped whole, so brackets inside titles do not count.
QString arrayAfterKey(const QString &text, const QString &key)
{
    const qsizetype at = text.indexOf(QLatin1Char('"') + key + QLatin1Char('"'));
    if (at < 0)
        return {};
    const qsizetype open = text.indexOf(u'[', at);
    if (open < 0)
        return {};
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            // For [{"subtitle":["a"]}] the depth runs 1, 2, 1, 0, and the slice ends at the
            // bracket that reaches 0. An array cut off before that gives an empty text.
            return text.mid(open, i - open + 1);
        }
    }
    return {};
}

// Runs one read and drops its failure. A field assigned inside stays untouched when the read
// throws, because the assignment happens only after the value has been returned.
template<typename Read>
void readOrKeep(Read read)
{
    try {
        read();
    } catch (const std::exception &) {
        // The field keeps its default.
    }
}

} // namespace

// Recovers what it can from a text the strict readers may refuse. Unreadable items are dropped and
// unreadable fields keep their defaults; the result is none only when no item is left.
std::optional<PlaybackState> PlaybackState::salvage(const QString &text, qsizetype *savedItems)
{
    using namespace platform::json;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // When the text does not parse, this object is empty. The field reads below then fail one by
    // one and leave the defaults.
    const QJsonObject json = document.isObject() ? document.object() : QJsonObject();

    QJsonArray queue;
    if (json.value(QStringLiteral("playables")).isArray()) {
        queue = json.value(QStringLiteral("playables")).toArray();
    } else {
        // In a text broken elsewhere the queue may still be whole, so its array is cut out and
        // parsed by itself.
        const QJsonDocument array = QJsonDocument::fromJson(arrayAfterKey(text, QStringLiteral("playables")).toUtf8());
        queue = array.array();
    }
    PlaybackState state;
    qsizetype savedIndex = -1;
    std::optional<qint64> index;
    readOrKeep([&] { index = savedInteger(json, u"index"); });
    // The text search is only for input that did not parse; in a parsed object an unreadable index
    // stays unknown.
    if (!index && !document.isObject()) {
        static const QRegularExpression indexPattern(QStringLiteral("\"index\"\\s*:\\s*(\\d+)"));
        const QRegularExpressionMatch match = indexPattern.match(text);
        bool ok = false;
        // Digits beyond the 64-bit range leave ok false, and the index then stays unknown.
        const qint64 found = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok)
            index = found;
    }
    PlayableListPool lists;
    // Here i counts the saved items, dropped ones included, while savedIndex counts the kept ones.
    // With a saved index of 3 and item 1 unreadable, items 0, 2 and 3 remain and savedIndex is 2.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        const QJsonValue element = queue.at(i);
        if (!element.isObject())
            continue;
        readOrKeep([&] {
            Playable playable = Playable::fromJson(element.toObject());
            lists.share(playable);
            state.playables.append(std::move(playable));
            // Comes after the append, so it is reached only when the current item itself could be
            // read.
            if (index && *index == i)
                savedIndex = state.playables.size() - 1;
        });
    }
    // Set before the early return, so the caller gets a 0 even when nothing was recovered.
    if (savedItems)
        *savedItems = state.playables.size();
    if (state.playables.isEmpty())
        return std::nullopt;
    // If the current item was lost or the index is unknown, the queue starts at its first item.
    state.index = savedIndex >= 0 ? savedIndex : 0;

    const PlaybackState defaults;
    // A value outside the bounds gives the default, not the nearest bound. A volume above the
    // maximum is thus reset here, whereas readState() clamps it.
    auto inRange = [](double value, double low, double high, double fallback) {
        return std::isfinite(value) && value >= low && value <= high ? value : fallback;
    };
    // The lower bound of 1e-9 shuts out 0 and negative values, for the rate and for the pitch.
    readOrKeep([&] { state.rate = inRange(requireNumber(json, u"rate"), 1e-9, 1e9, defaults.rate); });
    readOrKeep([&] { state.pitch = inRange(requireNumber(json, u"pitch"), 1e-9, 1e9, defaults.pitch); });
    readOrKeep([&] { state.volume = inRange(requireNumber(json, u"volume"), 0.0, maximumVolume, defaults.volume); });
    readOrKeep([&] { state.shuffle = requireBool(json, u"shuffle"); });
    readOrKeep([&] { state.loop = loopFromJson(requireString(json, u"loop")); });
    readOrKeep([&] { state.replayGain = replayGainFromJson(requireString(json, u"replay_gain")); });
    readOrKeep([&] { state.replayGainPreamp = inRange(requireNumber(json, u"replay_gain_preamp"), -1e9, 1e9, 0.0); });
    readOrKeep([&] {
        const qint64 crossfade = savedInteger(json, u"crossfade_duration");
        if (crossfade >= 0 && crossfade != std::numeric_limits<qint64>::max())
            state.crossfadeDuration = std::chrono::microseconds(crossfade);
    });
    // The position belongs to the item that was current. If that item was not recovered, the
    // position stays at 0 instead of being applied to another one.
    if (savedIndex >= 0)
        state.position = savedPosition(json);
    return state;
}

QString PlaybackState::toString() const
{
    QStringList queue;
    for (const Playable &playable : playables)
        queue.append(playable.toString());
    // Plain concatenation: a title may itself hold "%1".
    return QStringLiteral("PlaybackState(index: ") + QString::number(index)
        + QStringLiteral(", playables: [") + queue.join(QStringLiteral(", "))
        + QStringLiteral("], rate: ") + QString::number(rate)
        + QStringLiteral(", pitch: ") + QString::number(pitch)
        + QStringLiteral(", volume: ") + QString::number(volume)
        + QStringLiteral(", shuffle: ") + (shuffle ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(", loop: ") + loopToString(loop)
        + QStringLiteral(", replayGain: ") + replayGainToString(replayGain)
        + QStringLiteral(", replayGainPreamp: ") + QString::number(replayGainPreamp)
        + QStringLiteral(", crossfadeDuration: ") + QString::number(crossfadeDuration.count())
        + QStringLiteral(" µs)");
}
