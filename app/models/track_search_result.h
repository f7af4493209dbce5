#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// One result of the web service's track search: up to eleven texts. The JSON
// keys are the tag property keys they fill ("COVER" is a picture address).
struct TrackSearchResult
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> albumArtist;
    std::optional<QString> date;
    std::optional<QString> genre;
    std::optional<QString> trackNumber;
    std::optional<QString> discNumber;
    std::optional<QString> comment;
    std::optional<QString> lyrics;
    std::optional<QString> cover;

    // The JSON keys, in field order.
    static const std::array<QString, 11> keys;

    // A missing key or null leaves a field absent; a value that is present
    // but not text throws std::runtime_error.
    static TrackSearchResult fromJson(const QJsonObject &object);
    // All eleven keys in order, absent fields as null.
    QJsonObject toJson() const;
    // The JSON text with the keys in field order.
    QByteArray toJsonText() const;
    // The fields, in order.
    std::array<std::optional<QString>, 11> fields() const;
    // The ten tag properties (every key but "COVER") that hold a non-empty
    // text, in order.
    QList<std::pair<QString, QString>> properties() const;
    QString toString() const;

    bool operator==(const TrackSearchResult &) const = default;
};

// A reply body: a JSON array of objects; throws std::runtime_error otherwise.
QList<TrackSearchResult> trackSearchResultsFromJson(const QByteArray &body);

size_t qHash(const TrackSearchResult &result, size_t seed = 0);
