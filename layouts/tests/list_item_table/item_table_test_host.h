#pragma once

#include "layouts/tests/test_themes.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

// A compact list model of generated tracks: a text key and the cells
// "number", "title", "artist", "album", "genre", "year".
class TrackRowsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    // Items before the first: row r shows item r - shift (as if that many had
    // been inserted above; rows before it show items of negative numbers).
    Q_PROPERTY(int shift READ shift WRITE setShift NOTIFY countChanged)
    // Added after every title: a change of the rows' content (dataChanged),
    // not of their number.
    Q_PROPERTY(QString titleSuffix READ titleSuffix WRITE setTitleSuffix NOTIFY titleSuffixChanged)

public:
    enum Roles { KeyRole = Qt::UserRole + 1, NumberRole, TitleRole, ArtistRole, AlbumRole, GenreRole, YearRole, TitleTextRole, ArtistsTextRole };

    int count() const { return m_count; }
    void setCount(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
        emit countChanged();
    }
    int shift() const { return m_shift; }
    void setShift(int shift)
    {
        beginResetModel();
        m_shift = shift;
        endResetModel();
        emit countChanged();
    }
    QString titleSuffix() const { return m_titleSuffix; }
    void setTitleSuffix(const QString &suffix)
    {
        if (m_titleSuffix == suffix)
            return;
        m_titleSuffix = suffix;
        emit titleSuffixChanged();
        if (m_count > 0)
            emit dataChanged(index(0), index(m_count - 1));
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() < 0 || index.row() >= m_count)
            return {};
        const int r = index.row() - m_shift;
        switch (role) {
        case KeyRole: return QStringLiteral("Track %1").arg(r, 6, 10, QLatin1Char('0'));
        case NumberRole: return r + 1;
        case TitleRole: return QStringLiteral("Title %1").arg(r) + m_titleSuffix;
        case ArtistRole: return QStringLiteral("Artist %1").arg(r % 97);
        case AlbumRole: return QStringLiteral("Album %1").arg(r % 501);
        case GenreRole: return QStringLiteral("Genre %1").arg(r % 13);
        case YearRole: return 1960 + r % 60;
        // Tappable texts: the title after an empty segment; two linked artists.
        case TitleTextRole:
            return QVariantMap{{"segments", QVariantList{QVariantMap{{"text", QString()}},
                                                         QVariantMap{{"text", QStringLiteral("Title %1").arg(r) + m_titleSuffix}}}}};
        case ArtistsTextRole:
            return QVariantMap{{"segments", QVariantList{
                                    QVariantMap{{"text", QStringLiteral("Artist %1").arg(r % 97)},
                                                {"link", QVariantMap{{"kind", "artist"}}}},
                                    QVariantMap{{"text", QStringLiteral("Guest %1").arg(r % 97)},
                                                {"link", QVariantMap{{"kind", "artist"}}}}}},
                               {"separator", ", "}};
        default: return {};
        }
    }
    QHash<int, QByteArray> roleNames() const override
    {
        return {{KeyRole, "key"}, {NumberRole, "number"}, {TitleRole, "title"}, {ArtistRole, "artist"},
                {AlbumRole, "album"}, {GenreRole, "genre"}, {YearRole, "year"},
                {TitleTextRole, "titleText"}, {ArtistsTextRole, "artistsText"}};
    }

signals:
    void countChanged();
    void titleSuffixChanged();

private:
    int m_count = 0;
    int m_shift = 0;
    QString m_titleSuffix;
};

// Puts in force the theme the platform's build context gives (its layout
// variant follows SONARELL_LAYOUT_VARIANT).
class PlatformTheme : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void use()
    {
        AnimationDuration durations;
        durations.medium = std::chrono::milliseconds(0);
        auto *theme = new Theme(createM2Theme(QColor::fromRgba(0xFF651FFF), ThemeBuildContext::current(),
                                              ThemeMode::light, durations), this);
        Layouts::instance().setTheme(theme);
        if (m_previous)
            m_previous->deleteLater();
        m_previous = theme;
    }

private:
    QPointer<Theme> m_previous;
};

// The caller's selection: a set of rows with a change signal.
class RowSelection : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool contains(int row) const { return m_rows.contains(row); }
    Q_INVOKABLE void set(int row, bool selected)
    {
        if (selected)
            m_rows.insert(row);
        else
            m_rows.remove(row);
        emit selectionChanged();
    }
    Q_INVOKABLE void clear()
    {
        m_rows.clear();
        emit selectionChanged();
    }

signals:
    void selectionChanged();

private:
    QSet<int> m_rows;
};
