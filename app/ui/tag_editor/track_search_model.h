#pragma once

#include "app/api/web_service_client.h"
#include "app/models/track_search_result.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class Debouncer;
class QNetworkAccessManager;

// The search dialog's state: the query, debounced by 300 ms, sent to the web
// service's track search with a limit of 3; the results as rows, each with
// its picture fetched under the picture rules (api::getPicture) into a file
// of its own. A reply for a query that is no longer the latest is dropped.
class TrackSearchModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    // The text typed; each change starts the debounce anew.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged FINAL)
    // A search runs (the progress ring shows).
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // Why no results can come: the service is off, or the last search
    // failed (no connection, an unexpected reply).
    Q_PROPERTY(Problem problem READ problem NOTIFY problemChanged FINAL)

public:
    enum Role { TitleRole = Qt::UserRole + 1, ArtistRole, CoverRole, KeyRole };
    enum class Problem { None, ServiceOff, SearchFailed };
    Q_ENUM(Problem)
    using OptionsReader = std::function<api::WebServiceClient::Options()>;

    static constexpr int limit = 3;
    static constexpr int debounceMs = 300;

    explicit TrackSearchModel(QObject *parent = nullptr);
    ~TrackSearchModel() override;

    // Only tests point the client elsewhere; the default reads the settings.
    static void setOptionsReader(OptionsReader reader);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool searching() const { return m_searching; }
    int count() const { return int(m_rows.size()); }
    Problem problem() const { return m_problem; }
    // A new start (the dialog opened): no query, no rows, and the service
    // looked at again, so that an unusable one says so before any typing.
    Q_INVOKABLE void restart();
    // The result of a row as its JSON map (for the editor's fill).
    Q_INVOKABLE QVariantMap result(int row) const;
    const QList<TrackSearchResult> &results() const;

signals:
    void queryChanged();
    void searchingChanged();
    void countChanged();
    void problemChanged();

private:
    struct Row
    {
        TrackSearchResult result;
        QString pictureFile;
    };
    void search(QString query, quint64 serial);
    void setRows(QList<TrackSearchResult> results);
    void setSearching(bool searching);
    void setProblem(Problem problem);
    static bool serviceOn();
    void dropPictures();

    QString m_query;
    bool m_searching = false;
    Problem m_problem = Problem::None;
    quint64 m_serial = 0;
    QList<Row> m_rows;
    mutable QList<TrackSearchResult> m_results;
    Debouncer *m_debouncer;
    QPointer<QNetworkAccessManager> m_network;
};
