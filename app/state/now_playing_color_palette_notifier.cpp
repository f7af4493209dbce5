/*
 * Turns a change of the player's current item into cover colours for the views. A state change
 * reaches onCoordinatorChanged(), which starts update(); that records the item, waits for m_lock,
 * resolves the cover, extracts its colours and publishes them through setPalette(). m_current
 * filters out repeats of one item, while m_generation tells a waiting or finishing run whether a
 * later item, resetCurrent() or clear() has overtaken it.
 */
#include "app/state/now_playing_color_palette_notifier.h"

#include "app/core/media_player/media_player.h"
#include "app/utils/covers/palette_generator.h"
#include "platform/async.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPalette, "sonarell.palette")

namespace {
NowPlayingColorPaletteNotifier *paletteInstance = nullptr;
}

NowPlayingColorPaletteNotifier::NowPlayingColorPaletteNotifier(CoverResolver resolver, QObject *parent)
    : QObject(parent)
    , m_resolve(std::move(resolver))
{
}

NowPlayingColorPaletteNotifier::~NowPlayingColorPaletteNotifier()
{
    dispose();
    if (paletteInstance == this)
        paletteInstance = nullptr;
}

NowPlayingColorPaletteNotifier &NowPlayingColorPaletteNotifier::instance()
{
    if (!paletteInstance)
        paletteInstance = new NowPlayingColorPaletteNotifier(CoverResolver{});
    return *paletteInstance;
}

NowPlayingColorPaletteNotifier *NowPlayingColorPaletteNotifier::create(QQmlEngine *, QJSEngine *)
{
    NowPlayingColorPaletteNotifier *notifier = &instance();
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

void NowPlayingColorPaletteNotifier::ensureInitialized(MediaPlayer &player, CoverResolver resolver)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // QML may have created the instance already without a resolver, so the resolver is put in here
    // instead of through the constructor.
    NowPlayingColorPaletteNotifier &notifier = instance();
    notifier.setCoverResolver(std::move(resolver));
    notifier.listenTo(player);
}

void NowPlayingColorPaletteNotifier::listenTo(MediaPlayer &player)
{
    // Dropping the old connection first keeps a second call from leaving two players, or the same
    // one twice, driving update().
    dispose();
    m_player = &player;
    m_connection = connect(&player, &MediaPlayer::stateChanged, this,
                           &NowPlayingColorPaletteNotifier::onCoordinatorChanged);
    // The item that may already be current when the listening starts.
    QTimer::singleShot(0, this, &NowPlayingColorPaletteNotifier::onCoordinatorChanged);
}

void NowPlayingColorPaletteNotifier::dispose()
{
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
    m_player = nullptr;
}

void NowPlayingColorPaletteNotifier::onCoordinatorChanged()
{
    // An emptied queue changes nothing here: the last item and its palette stay.
    if (!m_player || m_player->state().playables.isEmpty())
        return;
    const std::optional<Playable> item = m_player->current();
    if (!item || (m_current && *m_current == *item))
        return;
    platform::runDetached(update(*item), QStringLiteral("now-playing colours"));
}

QVariantList NowPlayingColorPaletteNotifier::paletteList() const
{
    QVariantList list;
    if (m_palette) {
        for (const QColor &color : *m_palette)
            list.append(QVariant::fromValue(color));
    }
    return list;
}

QCoro::Task<> NowPlayingColorPaletteNotifier::update(Playable item)
{
    if (m_current && *m_current == item)
        co_return;
    // The item and its generation are recorded before the first wait, so further ticks of the same
    // item start no second run. If A computes as 1 while B (2) and C (3) wait, B gets the lock,
    // finds 2 against 3 and leaves; A's late result is dropped too.
    m_current = item;
    const quint64 generation = ++m_generation;
    // The notifier may be destroyed while this coroutine is suspended, so self is tested before
    // m_generation is read.
    QPointer<NowPlayingColorPaletteNotifier> self(this);
    auto guard = co_await m_lock.lock();
    if (!self || generation != m_generation)
        co_return; // a newer item was taken while this one waited
    std::optional<QList<QColor>> colors;
    std::exception_ptr failure;
    try {
        std::optional<QString> cover;
        if (m_resolve)
            cover = co_await m_resolve(item);
        if (cover) {
            const PaletteGenerator palette = co_await PaletteGenerator::fromFile(*cover, kPaletteTimeout);
            if (!palette.colors().isEmpty())
                colors = palette.colors();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return; // stale: neither its result nor its error may touch the palette
    if (failure)
        platform::printError(lcPalette(), QStringLiteral("now-playing colours of ") + item.uri, failure);
    // No resolver, no cover, no colours found and a failure all end in an absent palette, so the
    // previous item's colours do not linger. m_current stays set, so the same item is not tried
    // again until another item comes or it is reset.
    setPalette(failure ? std::nullopt : colors);
}

void NowPlayingColorPaletteNotifier::setPalette(std::optional<QList<QColor>> palette)
{
    m_palette = std::move(palette);
    emit paletteChanged();
}

void NowPlayingColorPaletteNotifier::resetCurrent()
{
    m_current.reset();
    ++m_generation;
}

void NowPlayingColorPaletteNotifier::clear()
{
    m_current.reset();
    // Without the new generation, a computation still running would bring its colours back after
    // the clearing.
    ++m_generation;
    setPalette(std::nullopt);
}
