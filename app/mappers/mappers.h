#pragma once

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The display mappers for QML, the singleton `Mappers` of module
// Sonarell.Mappers: views format values through it, never themselves.
// Library items reach views already mapped, as model roles.
class Mappers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static Mappers &instance();
    static Mappers *create(QQmlEngine *, QJSEngine *);

    // The clock label of a duration in microseconds (negative reads as 0).
    Q_INVOKABLE QString durationLabel(double microseconds) const;
    // The clock label of a duration in milliseconds.
    Q_INVOKABLE QString durationLabelMs(double milliseconds) const;
    Q_INVOKABLE QString dateLabel(const QDateTime &time) const;
    Q_INVOKABLE QString colorHex(const QColor &color) const;
    Q_INVOKABLE QString ellipsis(const QString &text) const;
    // By MediaLibraryTab index (0 albums … 5 playlists); empty outside.
    Q_INVOKABLE QString tabLabel(int tab) const;
    Q_INVOKABLE QString tabPath(int tab) const;
    // By TextAlign index (0 left, 1 right, 2 center, 3 justify, 4 start,
    // 5 end); empty outside.
    Q_INVOKABLE QString textAlignLabel(int align) const;
    Q_INVOKABLE QString textAlignIcon(int align) const;

private:
    Mappers() = default;
};
