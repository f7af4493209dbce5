#pragma once

#include <QByteArray>
#include <QString>

namespace tags {

// An embedded picture as the tag writer hands it over.
struct CoverData {
    QByteArray data;
    QString mimeType = QStringLiteral("image/jpeg");
    QString description = QStringLiteral("Cover (front)");
    QString pictureType = QStringLiteral("Front Cover");

    bool operator==(const CoverData &) const = default;
};

} // namespace tags
