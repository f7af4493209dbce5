#pragma once

#include <QJsonObject>
#include <QRect>
#include <QString>

#include <cstddef>

// The window geometry kept across runs: the normal (not maximised) geometry
// in logical pixels and whether the window was maximised.
struct SavedWindowState
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;

    QRect rect() const { return QRect(x, y, width, height); }

    // {"x", "y", "width", "height", "maximized"}.
    QJsonObject toJson() const;
    // All five members are required: four integers and a boolean. Throws
    // std::invalid_argument for anything else.
    static SavedWindowState fromJson(const QJsonObject &json);

    // "SavedWindowState(x: 1, y: 2, width: 3, height: 4, maximized: false)".
    QString toString() const;

    bool operator==(const SavedWindowState &) const = default;
};

size_t qHash(const SavedWindowState &state, size_t seed = 0) noexcept;
