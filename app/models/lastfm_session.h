#pragma once

#include <QJsonObject>
#include <QString>

// A linked Last.fm account: the user name and the session key. Both empty
// while no account is linked.
struct LastfmSession
{
    QString name;
    QString key;

    bool isEmpty() const { return name.isEmpty() && key.isEmpty(); }

    // {"name", "key"}.
    QJsonObject toJson() const;
    // Both members required as text; throws std::invalid_argument.
    static LastfmSession fromJson(const QJsonObject &json);
    // Diagnostics only: the session key is never shown.
    QString toString() const;

    bool operator==(const LastfmSession &) const = default;
};
