#pragma once

#include "layouts/src/theme/layout_enums.h"
#include "medialibrary/src/models/library_enums.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// How a sectioned scroll view lays out one kind of item: tiles per row (none:
// as many as the width allows; 1: a list of rows), the tile size and the
// theme text role of the scrollbar's label ("titleLarge", "bodyLarge").
// A list's width is unbounded: `isList` is true and `itemWidth` infinite.
struct ScrollViewBuilderHelperData
{
    Q_GADGET
    QML_VALUE_TYPE(scrollViewBuilderHelperData)
    Q_PROPERTY(bool hasSpan READ hasSpan FINAL)
    // 0 when there is none.
    Q_PROPERTY(int span READ spanOrZero FINAL)
    Q_PROPERTY(bool isList READ isList FINAL)
    Q_PROPERTY(qreal itemWidth MEMBER itemWidth FINAL)
    Q_PROPERTY(qreal itemHeight MEMBER itemHeight FINAL)
    Q_PROPERTY(QString labelStyle MEMBER labelStyle FINAL)

public:
    std::optional<int> span;
    double itemWidth = 0;
    double itemHeight = 0;
    QString labelStyle;

    bool hasSpan() const { return span.has_value(); }
    int spanOrZero() const { return span.value_or(0); }
    bool isList() const { return span == 1; }

    bool operator==(const ScrollViewBuilderHelperData &) const = default;
};

// What the four getters read: the layout variant, the sort orders and the
// mobile grid spans of the settings, and the root view's width.
struct ScrollViewBuilderInputs
{
    LayoutVariant variant = LayoutVariant::desktop;
    medialibrary::AlbumSortType albumSortType = medialibrary::AlbumSortType::album;
    medialibrary::ArtistSortType artistSortType = medialibrary::ArtistSortType::artist;
    medialibrary::GenreSortType genreSortType = medialibrary::GenreSortType::genre;
    medialibrary::TrackSortType trackSortType = medialibrary::TrackSortType::title;
    int albumGridSpan = 2;
    int artistGridSpan = 3;
    int genreGridSpan = 3;
    double screenWidth = 0;

    // From the root theme, the settings (their defaults before the settings
    // are read) and the window's width (the primary screen's without one).
    static ScrollViewBuilderInputs current();
};

// The QML singleton `ScrollViewBuilderHelper`; the C++ getters throw
// NotImplementedError for a tablet (or unknown) variant, the QML ones print
// that and answer the desktop layout.
class ScrollViewBuilderHelper : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static ScrollViewBuilderHelper &instance();
    static ScrollViewBuilderHelper *create(QQmlEngine *, QJSEngine *);

    static ScrollViewBuilderHelperData album(const ScrollViewBuilderInputs &inputs);
    static ScrollViewBuilderHelperData artist(const ScrollViewBuilderInputs &inputs);
    static ScrollViewBuilderHelperData genre(const ScrollViewBuilderInputs &inputs);
    static ScrollViewBuilderHelperData track(const ScrollViewBuilderInputs &inputs);

    // The mobile span of a grid setting: 0 fits as many tiles as the width
    // holds, at least one; a negative stored value counts as 1.
    static int mobileSpan(int setting, double screenWidth, double tileWidth, double margin);

    Q_INVOKABLE ScrollViewBuilderHelperData album() const;
    Q_INVOKABLE ScrollViewBuilderHelperData artist() const;
    Q_INVOKABLE ScrollViewBuilderHelperData genre() const;
    Q_INVOKABLE ScrollViewBuilderHelperData track() const;

private:
    ScrollViewBuilderHelper() = default;
};
