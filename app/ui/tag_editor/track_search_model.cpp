/*
 * Turns typed text into rows found by an online search. A changed query gets a new serial number
 * and waits in the debouncer; after the pause a detached coroutine sends it, replaces the rows and
 * then fetches their pictures one after another into temporary files. After each wait the
 * coroutine compares its serial with the model's, which a newer query or a restart has raised, and
 * stops if they differ. The rows own their picture files, which are deleted when the rows are
 * replaced or the model is destroyed.
 */
#include "app/ui/tag_editor/track_search_model.h"

#include "app/api/track_search.h"
#include "app/core/configuration/configuration.h"
#include "app/core/network/network_access.h"
#include "app/utils/widgets/debouncer.h"
#include "platform/async.h"
#include "platform/temp_file.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {

// Returned by reference so that setOptionsReader can replace the one reader all models share.
// Until the configuration is initialized, the default reader leaves address and key unset.
TrackSearchModel::OptionsReader &optionsReader()
{
    static TrackSearchModel::OptionsReader reader = [] {
        api::WebServiceClient::Options options;
        if (Configuration::isInitialized()) {
            options.baseUrl = Configuration::instance().apiBaseUrl();
            options.apiKey = Configuration::instance().apiKey();
        }
        return options;
    };
    return reader;
}

} // namespace

TrackSearchModel::TrackSearchModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_debouncer(new Debouncer(std::chrono::milliseconds(debounceMs), this))
{
}

TrackSearchModel::~TrackSearchModel()
{
    // A search still waiting is not started.
    m_debouncer->dispose();
    // A coroutine may still be waiting for a reply at this point. It holds the model through a
    // QPointer, finds it null when it resumes and leaves without touching the rows.
    dropPictures();
}

void TrackSearchModel::setOptionsReader(OptionsReader reader)
{
    optionsReader() = std::move(reader);
}

int TrackSearchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TrackSearchModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case TitleRole:
        return row.result.title.value_or(QString());
    case ArtistRole:
        return row.result.artist.value_or(QString());
    case CoverRole:
        return row.pictureFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(row.pictureFile);
    case KeyRole:
        return QString::number(index.row());
    }
    return {};
}

QHash<int, QByteArray> TrackSearchModel::roleNames() const
{
    return {{TitleRole, "title"}, {ArtistRole, "artist"}, {CoverRole, "cover"}, {KeyRole, "key"}};
}

QVariantMap TrackSearchModel::result(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).result.toJson().toVariantMap();
}

// The list is rebuilt on each call, so the reference shows the rows as they were at the latest
// call and changes with the next one.
const QList<TrackSearchResult> &TrackSearchModel::results() const
{
    m_results.clear();
    for (const Row &row : m_rows)
        m_results << row.result;
    return m_results;
}

void TrackSearchModel::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void TrackSearchModel::setProblem(Problem problem)
{
    if (m_problem == problem)
        return;
    m_problem = problem;
    emit problemChanged();
}

bool TrackSearchModel::serviceOn()
{
    const api::WebServiceClient::Options options = optionsReader()();
    return api::WebServiceClient::baseUrl(options.baseUrl, options.scheme).has_value()
           && !options.apiKey.trimmed().isEmpty();
}

void TrackSearchModel::restart()
{
    m_query.clear();
    // Makes a search already under way stale, while the line below cancels one that is still
    // waiting for its pause.
    ++m_serial;
    m_debouncer->dispose();
    setSearching(false);
    setRows({});
    setProblem(serviceOn() ? Problem::None : Problem::ServiceOff);
    emit queryChanged();
}

// The rows keep their file names here, so a caller has to discard the rows afterwards, as setRows
// does.
void TrackSearchModel::dropPictures()
{
    for (const Row &row : std::as_const(m_rows)) {
        if (!row.pictureFile.isEmpty())
            QFile::remove(row.pictureFile);
    }
}

void TrackSearchModel::setRows(QList<TrackSearchResult> results)
{
    beginResetModel();
    dropPictures();
    m_rows.clear();
    for (TrackSearchResult &result : results)
        m_rows.append({std::move(result), {}});
    endResetModel();
    emit countChanged();
}

void TrackSearchModel::setQuery(const QString &text)
{
    const QString query = text.trimmed();
    // The trimmed texts are compared, so going from "abc" to "abc " neither asks again nor makes a
    // running search stale.
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    // Whatever was asked before is stale from now on.
    const quint64 serial = ++m_serial;
    m_debouncer->run([this, query, serial] { search(query, serial); });
}

void TrackSearchModel::search(QString query, quint64 serial)
{
    const bool on = serviceOn();
    if (query.isEmpty() || !on) {
        // Nothing is sent while the service is off: the dialog says why.
        setSearching(false);
        setRows({});
        setProblem(on ? Problem::None : Problem::ServiceOff);
        return;
    }
    if (!m_network)
        m_network = NetworkAccessManagerFactory::make(this);
    setSearching(true);
    setProblem(Problem::None);
    setRows({});
    // The lambda captures nothing and takes all it needs as parameters: those are copied into the
    // coroutine and last across its waits, whereas captures would vanish with the temporary lambda
    // at the first one.
    platform::runDetached([](QPointer<TrackSearchModel> self, QString query, quint64 serial,
                             QPointer<QNetworkAccessManager> network) -> QCoro::Task<> {
        api::WebServiceClient client(network, optionsReader()());
        api::TrackSearch search(client);
        const std::optional<QList<TrackSearchResult>> results = co_await search.call(query, limit);
        // A reply for an older query never replaces a newer one.
        if (!self || serial != self->m_serial)
            co_return;
        // No value means the search failed, an empty list that it found nothing. Both clear the
        // rows, but only the first becomes SearchFailed.
        self->setRows(results.value_or(QList<TrackSearchResult>()));
        self->setSearching(false);
        self->setProblem(results ? Problem::None : Problem::SearchFailed);
        for (int i = 0; i < self->count(); ++i) {
            const std::optional<QString> address = self->m_rows.at(i).result.cover;
            if (!address || address->isEmpty())
                continue;
            try {
                const api::Picture picture = co_await api::getPicture(network, QUrl(*address));
                // Rows are only replaced after the serial has risen, so an unchanged serial also
                // means that index i still names the same row.
                if (!self || serial != self->m_serial)
                    co_return;
                const QString file = platform::createTempFile();
                QFile out(file);
                // A short write counts as a failure too. The file is removed here because no row
                // knows its name yet, and dropPictures would miss it.
                if (!out.open(QIODevice::WriteOnly) || out.write(picture.data) != picture.data.size()) {
                    QFile::remove(file);
                    continue;
                }
                out.close();
                self->m_rows[i].pictureFile = file;
                emit self->dataChanged(self->index(i), self->index(i), {CoverRole});
            } catch (const std::exception &error) {
                platform::printError(QStringLiteral("TrackSearchModel: picture"), error);
            }
        }
    }(this, query, serial, m_network), QStringLiteral("TrackSearchModel: search"));
}
