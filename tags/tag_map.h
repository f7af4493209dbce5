#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace tags {

// A raw tag map: tag key to text, in the order the keys were first added.
class TagMap
{
public:
    using Entry = std::pair<QString, QString>;

    TagMap() = default;
    TagMap(std::initializer_list<Entry> entries)
    {
        for (const auto &[key, value] : entries)
            insert(key, value);
    }

    // Sets key to value; a key already present keeps its place.
    void insert(const QString &key, const QString &value)
    {
        for (auto &entry : m_entries) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        m_entries.append({key, value});
    }

    bool contains(const QString &key) const { return find(key) != nullptr; }
    std::optional<QString> value(const QString &key) const
    {
        const Entry *entry = find(key);
        return entry ? std::optional<QString>(entry->second) : std::nullopt;
    }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<Entry> &entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    bool operator==(const TagMap &) const = default;

private:
    const Entry *find(const QString &key) const
    {
        for (const auto &entry : m_entries) {
            if (entry.first == key)
                return &entry;
        }
        return nullptr;
    }

    QList<Entry> m_entries;
};

} // namespace tags
