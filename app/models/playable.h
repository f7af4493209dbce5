#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

// One item of the play queue as the application sees it. Stored inside the
// engine's media items (as their extras) and in the saved playback state.
struct Playable
{
    QString uri;
    QString title;
    QStringList subtitle;     // the artists, in order
    QStringList description;  // further lines, in order

    // {"uri", "title", "subtitle", "description"}.
    QJsonObject toJson() const;
    // The same object as compact JSON text, keys in that order.
    QString toJsonText() const;
    // Every key is required; "uri" and "title" must be text, "subtitle" and
    // "description" lists of text. Throws std::invalid_argument otherwise.
    static Playable fromJson(const QJsonObject &json);

    QString toString() const;

    bool operator==(const Playable &) const = default;
};

size_t qHash(const Playable &playable, size_t seed = 0) noexcept;

// Holds each distinct list of texts once among many playables read together:
// a stored queue of a whole library repeats every artist's and album's lists
// thousands of times, and an equal list given to share() is replaced by the
// first one seen (the same value, one storage).
class PlayableListPool
{
public:
    void share(Playable &playable);
    QStringList shared(const QStringList &list);

private:
    QSet<QStringList> m_lists;
};

// Texts and lists of texts held elsewhere (the library's tracks): a stored
// queue read with them holds those for its equal texts instead of new copies.
class PlayableTexts
{
public:
    void hold(const QString &text);
    void hold(const QStringList &list);
    // The held text equal to text, else a new one.
    QString text(QStringView text) const;
    // The held list equal to list, else list.
    QStringList list(const QStringList &list) const;

private:
    // Keys view the values' own storage.
    QHash<QStringView, QString> m_texts;
    QSet<QStringList> m_lists;
};
