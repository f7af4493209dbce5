#pragma once

#include "app/models/playable.h"
#include "platform/async_mutex.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class MediaPlayer;
class QJSEngine;
class QQmlEngine;

// The colours of the current item's cover, for the now-playing views.
//
// Follows the media-player coordinator: a new current item starts one palette
// computation (cover file from the resolver, decoded small and quantised on a
// worker); a position tick of the same item starts nothing. Computations run
// one at a time; each carries a generation number, so a queued computation
// that is no longer for the newest item skips its work, and a result or an
// error that arrives after a newer item was taken is dropped.
//
// Published to QML as the singleton `NowPlayingColorPaletteNotifier` of
// module Sonarell.State.
class NowPlayingColorPaletteNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The ordered colours, most representative first; empty while absent.
    Q_PROPERTY(QVariantList palette READ paletteList NOTIFY paletteChanged FINAL)
    Q_PROPERTY(bool hasPalette READ hasPalette NOTIFY paletteChanged FINAL)

public:
    // The cover file (or Qt resource path) of an item; none without a cover.
    using CoverResolver = std::function<QCoro::Task<std::optional<QString>>(Playable)>;

    static constexpr std::chrono::milliseconds kPaletteTimeout{5000};

    explicit NowPlayingColorPaletteNotifier(CoverResolver resolver, QObject *parent = nullptr);
    ~NowPlayingColorPaletteNotifier() override;

    // The process-wide instance; made by ensureInitialized (or empty, without
    // a resolver, when QML asks first).
    static NowPlayingColorPaletteNotifier &instance();
    static NowPlayingColorPaletteNotifier *create(QQmlEngine *, QJSEngine *);
    // Once per process: sets the resolver and follows the coordinator.
    static void ensureInitialized(MediaPlayer &player, CoverResolver resolver);

    // Follows the coordinator's changes: each one with a non-empty queue
    // calls update() with its current item. Also runs once, queued, at once.
    void listenTo(MediaPlayer &player);
    void setCoverResolver(CoverResolver resolver) { m_resolve = std::move(resolver); }

    const std::optional<QList<QColor>> &palette() const { return m_palette; }
    QVariantList paletteList() const;
    bool hasPalette() const { return m_palette.has_value(); }
    const std::optional<Playable> &current() const { return m_current; }

    // Computes the palette of item unless it is already the current one.
    QCoro::Task<> update(Playable item);
    // Forgets the current item (the palette stays): the next change recomputes.
    Q_INVOKABLE void resetCurrent();
    // Forgets the current item and the palette.
    Q_INVOKABLE void clear();
    // Stops following the coordinator.
    void dispose();

signals:
    void paletteChanged();

private:
    void onCoordinatorChanged();
    void setPalette(std::optional<QList<QColor>> palette);

    CoverResolver m_resolve;
    std::optional<QList<QColor>> m_palette;
    std::optional<Playable> m_current;
    quint64 m_generation = 0;
    platform::AsyncMutex m_lock;
    MediaPlayer *m_player = nullptr;
    QMetaObject::Connection m_connection;
};
