/*
 * Converts queue items to and from JSON, and lets equal texts and lists share one storage.
 * PlayableListPool collects lists as it meets them, while PlayableTexts is filled first through
 * hold() and then only looked up. Both rely on Qt's implicit sharing: handing out a held value
 * copies a reference, not the characters.
 */
#include "app/models/playable.h"

#include "platform/json.h"

#include <QJsonArray>

QJsonObject Playable::toJson() const
{
    return QJsonObject{
        {QStringLiteral("uri"), uri},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), QJsonArray::fromStringList(subtitle)},
        {QStringLiteral("description"), QJsonArray::fromStringList(description)},
    };
}

QString Playable::toJsonText() const
{
    return platform::JsonWriter()
        .add("uri", uri)
        .add("title", title)
        .add("subtitle", subtitle)
        .add("description", description)
        .finish();
}

Playable Playable::fromJson(const QJsonObject &json)
{
    using namespace platform::json;
    return Playable{
        .uri = requireString(json, u"uri"),
        .title = requireString(json, u"title"),
        .subtitle = requireStringList(json, u"subtitle"),
        .description = requireStringList(json, u"description"),
    };
}

static QString listText(const QStringList &list)
{
    // Elements are neither quoted nor escaped, so this form is for reading by people only.
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString Playable::toString() const
{
    return QStringLiteral("Playable(uri: %1, title: %2, subtitle: %3, description: %4)")
        .arg(uri, title, listText(subtitle), listText(description));
}

size_t qHash(const Playable &playable, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, playable.uri);
    seed = combine(seed, playable.title);
    seed = combine(seed, playable.subtitle);
    seed = combine(seed, playable.description);
    return seed;
}

QStringList PlayableListPool::shared(const QStringList &list)
{
    // Empty lists are left out of the pool, having no elements worth sharing.
    if (list.isEmpty())
        return {};
    const auto known = m_lists.constFind(list);
    if (known != m_lists.cend())
        return *known;
    m_lists.insert(list);
    return list;
}

void PlayableListPool::share(Playable &playable)
{
    playable.subtitle = shared(playable.subtitle);
    playable.description = shared(playable.description);
}

void PlayableTexts::hold(const QString &text)
{
    // The test for an existing key matters: QHash::insert on a known key replaces the value but
    // keeps the old key, which would then view the storage of the replaced text.
    if (!text.isEmpty() && !m_texts.contains(text))
        m_texts.insert(QStringView(text), text);
}

void PlayableTexts::hold(const QStringList &list)
{
    if (!list.isEmpty())
        m_lists.insert(list);
}

QString PlayableTexts::text(QStringView text) const
{
    const auto held = m_texts.constFind(text);
    // The lookup needs no QString of its own; the characters are copied only when nothing equal is
    // held.
    return held != m_texts.cend() ? *held : text.toString();
}

QStringList PlayableTexts::list(const QStringList &list) const
{
    const auto held = m_lists.constFind(list);
    return held != m_lists.cend() ? *held : list;
}
