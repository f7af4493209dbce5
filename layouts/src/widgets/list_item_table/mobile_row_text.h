#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The title and subtitle of a mobile item row, made from the row's
// tappable-text cells ({segments: [{text, link}], separator} maps):
// the title is the first one's non-empty segment texts joined by ", "; the
// subtitle, each further one's segment texts joined by ", ", those results
// that are not empty joined by " • ". Other cells play no part.
class MobileRowText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static MobileRowText &instance();
    static MobileRowText *create(QQmlEngine *, QJSEngine *);

    static bool isTappableTextValue(const QVariant &value);
    static QString titleOf(const QVariantList &cells);
    static QString subtitleOf(const QVariantList &cells);

    Q_INVOKABLE bool isTappableText(const QVariant &value) const { return isTappableTextValue(value); }
    Q_INVOKABLE QString title(const QVariantList &cells) const { return titleOf(cells); }
    Q_INVOKABLE QString subtitle(const QVariantList &cells) const { return subtitleOf(cells); }

private:
    MobileRowText() = default;
};
