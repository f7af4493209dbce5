/*
 * Feeds a genre page from the extra its route carries. setExtra() unpacks the genre and tracks
 * into setGenre(), which passes the rows to the TracksPageModel base and announces the change.
 * Title, subtitle and colours are worked out on each read, so only the signals must keep up.
 * readAgain() fetches the rows afresh from the library.
 */
#include "app/ui/media_library/genres/screen/genre_screen_model.h"

#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/genres/genre_colors.h"

using medialibrary::Genre;
using medialibrary::Track;

GenreScreenModel::GenreScreenModel(QObject *parent)
    : TracksPageModel(parent)
{
    // The subtitle depends on both the language and the row count, so either change announces it.
    connect(&Localization::instance(), &Localization::changed, this, &GenreScreenModel::textsChanged);
    connect(this, &TracksPageModel::tracksChanged, this, &GenreScreenModel::textsChanged);
}

QObject *GenreScreenModel::extra() const
{
    return m_extra.data();
}

void GenreScreenModel::setExtra(QObject *extra)
{
    auto *genreExtra = qobject_cast<GenrePathExtra *>(extra);
    if (genreExtra == m_extra && genreExtra)
        return;
    // The route ended while the page still shows (it shrinks back into its
    // tile or fades out): what it showed stays until the view goes.
    if (!genreExtra && m_set)
        return;
    // Stored before setGenre(), whose extraChanged makes bindings read extra() again.
    m_extra = genreExtra;
    if (genreExtra)
        setGenre(genreExtra->genre, genreExtra->tracks);
    else
        setGenre({}, {});
    // setGenre() has just set the flag to true; a null extra has to turn it back to false.
    m_set = genreExtra != nullptr;
}

void GenreScreenModel::setGenre(Genre genre, QList<Track> tracks)
{
    m_genre = std::move(genre);
    m_set = true;
    resetPopped();
    replaceTracks(std::move(tracks));
    emit extraChanged();
}

QString GenreScreenModel::title() const
{
    return m_genre.genre().isEmpty() ? QStringLiteral("Unknown Genre") : m_genre.genre();
}

QString GenreScreenModel::subtitle() const
{
    const Localization &texts = Localization::instance();
    if (count() == 1)
        return texts.ONE_TRACK;
    return StringExtensions::fillPlaceholders(texts.N_TRACKS, {{QStringLiteral("N"), QString::number(count())}});
}

QColor GenreScreenModel::color() const
{
    return genre_colors::color(m_genre.genre());
}

QColor GenreScreenModel::textColor() const
{
    return genre_colors::textColor(color());
}

QVariant GenreScreenModel::palette() const
{
    QVariantList colors;
    for (const QColor &color : genre_colors::palette())
        colors << QVariant::fromValue(color);
    return colors;
}

QCoro::Task<bool> GenreScreenModel::readAgain()
{
    QPointer<GenreScreenModel> self(this);
    // A copy, because m_genre may be replaced while the library is read.
    const Genre genre = m_genre;
    QList<Track> tracks = co_await ApplicationMediaLibrary::instance().tracksFromGenre(genre);
    // self is tested first, since m_genre is gone with the model. Tracks of a genre no longer
    // shown are dropped.
    if (!self || !(genre == m_genre))
        co_return false;
    replaceTracks(std::move(tracks));
    co_return true;
}
