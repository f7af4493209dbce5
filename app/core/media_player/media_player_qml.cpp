// What QML reads and calls on the media player.

#include "app/core/media_player/media_player.h"
#include "app/core/media_player/media_player_p.h"
#include "app/mappers/media_player_state_mappers.h"
#include "platform/async.h"

#include <stdexcept>

using namespace std::chrono;

namespace {

// The map is read as JSON, so QML can hand over a plain object with the playable's fields. A value
// that cannot become a map yields an empty map, and fromJson then gets an empty object.
Playable playableOf(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return Playable::fromJson(QJsonObject::fromVariantMap(map));
}

// Keeps the order of the values, so an index QML passes along with the list still points at the
// same item. If one conversion throws, the whole list is dropped and nothing is opened or added.
QList<Playable> playablesOf(const QVariantList &values)
{
    QList<Playable> playables;
    playables.reserve(values.size());
    for (const QVariant &value : values)
        playables.append(playableOf(value));
    return playables;
}

// The cast truncates toward zero and does not round: 1999 microseconds become 1 millisecond.
qint64 toMs(microseconds value)
{
    return duration_cast<milliseconds>(value).count();
}

} // namespace

qint64 MediaPlayer::crossfadeDurationMs() const
{
    return toMs(m_state.crossfadeDuration);
}

qint64 MediaPlayer::positionMs() const
{
    return toMs(m_state.position);
}

qint64 MediaPlayer::durationMs() const
{
    return toMs(m_state.duration);
}

// A key is present only when its parameter has a value, so QML reads an unknown one as undefined
// and not as zero or an empty text.
QVariantMap MediaPlayer::audioParams() const
{
    QVariantMap map;
    const player::AudioParams &params = m_state.audioParams;
    if (params.format)
        map.insert(QStringLiteral("format"), *params.format);
    if (params.sampleRate)
        map.insert(QStringLiteral("sampleRate"), *params.sampleRate);
    if (params.channels)
        map.insert(QStringLiteral("channels"), *params.channels);
    if (params.channelCount)
        map.insert(QStringLiteral("channelCount"), *params.channelCount);
    if (params.hrChannels)
        map.insert(QStringLiteral("hrChannels"), *params.hrChannels);
    return map;
}

QVariant MediaPlayer::mixOffset() const
{
    // The invalid QVariant reaches QML as undefined, which keeps "no mix" apart from an offset of
    // 0.
    return m_state.mixOffset ? QVariant(*m_state.mixOffset) : QVariant();
}

QVariantMap MediaPlayer::currentMap() const
{
    const std::optional<Playable> playable = current();
    // QML gets an empty object here, which still counts as true in a condition, so bindings have
    // to test one of its fields.
    if (!playable)
        return {};
    return playable->toJson().toVariantMap();
}

bool MediaPlayer::isFirst() const
{
    return MediaPlayerStateExtensions::isFirst(m_state);
}

bool MediaPlayer::isLast() const
{
    return MediaPlayerStateExtensions::isLast(m_state);
}

// Takes over the task, since QML has nothing to await, and labels it for reports, such as
// "MediaPlayer.seek".
void MediaPlayer::detach(QCoro::Task<> task, const char *operation)
{
    platform::runDetached(std::move(task), QStringLiteral("MediaPlayer.%1").arg(QLatin1String(operation)));
}

void MediaPlayer::requestOpen(const QVariantList &playables, int index, bool shuffle)
{
    // The conversion of the QML values runs before the task exists, so what it throws has to be
    // caught here. An exception inside a coroutine is kept in its task and does not reach this
    // catch.
    try {
        OpenOptions options;
        options.index = index;
        options.shuffle = shuffle;
        detach(open(playablesOf(playables), std::move(options)), "open");
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("MediaPlayer.open"), error);
    }
}

void MediaPlayer::requestAdd(const QVariantList &playables)
{
    try {
        detach(add(playablesOf(playables)), "add");
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("MediaPlayer.add"), error);
    }
}

void MediaPlayer::requestInsert(int index, const QVariantMap &playable)
{
    try {
        detach(insert(index, playableOf(playable)), "insert");
    } catch (const std::exception &error) {
        platform::printError(QStringLiteral("MediaPlayer.insert"), error);
    }
}

void MediaPlayer::requestRemove(int index)
{
    // The user removes the queue's last item: counted as asked, since the
    // state may show the empty queue before the removal returns.
    if (index == 0 && queueSize() == 1)
        ++m_queueEmptied;
    // A QCoro task starts running at the call, not when awaited, so the count above has to be
    // raised first.
    detach(remove(index), "remove");
}
void MediaPlayer::requestMove(int from, int to) { detach(move(from, to), "move"); }
void MediaPlayer::requestMoveBeside(int from, int to, bool intoMix)
{
    // The optional is always filled, so false is passed on as a choice too, whereas requestMove
    // states none.
    detach(move(from, to, std::optional<bool>(intoMix)), "move");
}
void MediaPlayer::requestJump(int index) { detach(jump(index), "jump"); }
void MediaPlayer::requestNext() { detach(next(), "next"); }
void MediaPlayer::requestPrevious() { detach(previous(), "previous"); }
void MediaPlayer::requestPlay() { detach(play(), "play"); }
void MediaPlayer::requestPause() { detach(pause(), "pause"); }
void MediaPlayer::requestPlayOrPause() { detach(playOrPause(), "playOrPause"); }
// The chrono type carries the unit, so conversion to a finer one such as microseconds is exact:
// 1500 ms are 1500000 microseconds.
void MediaPlayer::requestSeek(qint64 positionMs) { detach(seek(milliseconds(positionMs)), "seek"); }
void MediaPlayer::requestSetMix(bool value) { detach(setMix(value), "setMix"); }
void MediaPlayer::requestMixOrUnmix() { detach(mixOrUnmix(), "mixOrUnmix"); }
void MediaPlayer::requestSetVolume(double volume) { detach(setVolume(volume), "setVolume"); }
void MediaPlayer::requestSetMute(bool mute) { detach(setMute(mute), "setMute"); }
void MediaPlayer::requestMuteOrUnmute() { detach(muteOrUnmute(), "muteOrUnmute"); }
void MediaPlayer::requestSetRate(double rate) { detach(setRate(rate), "setRate"); }
void MediaPlayer::requestSetPitch(double pitch) { detach(setPitch(pitch), "setPitch"); }
void MediaPlayer::requestSetShuffle(bool shuffle) { detach(setShuffle(shuffle), "setShuffle"); }
void MediaPlayer::requestShuffleOrUnshuffle() { detach(shuffleOrUnshuffle(), "shuffleOrUnshuffle"); }
void MediaPlayer::requestSetExclusiveAudio(bool value) { detach(setExclusiveAudio(value), "setExclusiveAudio"); }
void MediaPlayer::requestSetReplayGainPreamp(double preamp) { detach(setReplayGainPreamp(preamp), "setReplayGainPreamp"); }

void MediaPlayer::requestSetLoop(LoopMode loop)
{
    // An enum argument can hold a number outside its enumerators, so the range is checked before
    // the cast. A mode added after LoopAll needs this bound moved.
    if (loop < LoopOff || loop > LoopAll) {
        platform::printError(QStringLiteral("MediaPlayer.setLoop"), std::invalid_argument("unknown loop mode"));
        return;
    }
    // The cast goes by number, so LoopMode and Loop must keep matching values.
    detach(setLoop(Loop(int(loop))), "setLoop");
}

void MediaPlayer::requestSetReplayGain(ReplayGainMode replayGain)
{
    // As with the loop mode, an unknown value is printed and no task starts; the cast below relies
    // on both enums numbering their modes alike.
    if (replayGain < ReplayGainOff || replayGain > ReplayGainAlbum) {
        platform::printError(QStringLiteral("MediaPlayer.setReplayGain"),
                             std::invalid_argument("unknown ReplayGain mode"));
        return;
    }
    detach(setReplayGain(ReplayGain(int(replayGain))), "setReplayGain");
}

void MediaPlayer::requestSetCrossfadeDuration(qint64 durationMs)
{
    detach(setCrossfadeDuration(milliseconds(durationMs)), "setCrossfadeDuration");
}
