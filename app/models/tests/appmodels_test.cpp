/*
 * Checks how queue items, the saved player state and the Last.fm session turn into JSON and back,
 * and what their readers do with damaged input. Most cases start from a few fixed sample values,
 * alter one thing and look at the outcome: equality, a mended field, an exception, or an empty
 * optional. The player state has two readers, one taking a parsed JSON object and one taking the
 * stored text directly. Where the direct reader accepts a text, its result is compared with that
 * of the object reader, so a change to either one has to keep both in step. No case relies on
 * another having run first.
 */
#include "app/models/lastfm_session.h"
#include "app/models/playable.h"
#include "app/models/playback_state.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Turns a fixture into an object and aborts the whole run through qFatal when the text is
// malformed or not an object. A typo in a fixture therefore cannot pass for the
// std::invalid_argument that the rejection cases wait for.
QJsonObject parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad test JSON: %s", text);
    return document.object();
}

// Builds the same value for the same number, so two calls can stand for two equal but separately
// built items. The quotes in the title and the ß in the subtitle make each trip through text
// exercise escaping and UTF-8. Items with different numbers differ only in uri and title; subtitle
// and description are equal for all of them.
Playable samplePlayable(int n)
{
    return Playable{
        .uri = QStringLiteral("/music/track %1.flac").arg(n),
        .title = QStringLiteral("Title \"%1\"").arg(n),
        .subtitle = {QStringLiteral("Artist A"), QStringLiteral("Artist ß")},
        .description = {QStringLiteral("Album"), QStringLiteral("2001")},
    };
}

// Gives the baseline that the mending and rejection cases alter one key at a time. It holds two
// items, so the valid indexes are 0 and 1, and the expected values of the index rows depend on
// that count.
QJsonObject validState()
{
    return PlaybackState{.playables = {samplePlayable(1), samplePlayable(2)}}.toJson();
}

} // namespace

// Qt Test runs each private slot as a case. A slot whose name ends in _data runs before its
// namesake and fills a table, and the namesake then runs once per row, with QFETCH picking the
// columns by name and type.
class AppModelsTest : public QObject
{
    Q_OBJECT

private slots:
    void playableRoundTrip()
    {
        const Playable playable = samplePlayable(7);
        const QJsonObject json = playable.toJson();
        // QJsonObject hands out its keys sorted, so this checks which keys exist, not the order in
        // which they were written.
        QCOMPARE(json.keys(), (QStringList{"description", "subtitle", "title", "uri"}));
        // Through text, as it is stored.
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        QCOMPARE(Playable::fromJson(QJsonDocument::fromJson(text).object()), playable);
        // Equal items must hash alike, or a hashed container would fail to find an item that was
        // read back.
        QCOMPARE(qHash(Playable::fromJson(json)), qHash(playable));
        QVERIFY(playable.toString().startsWith("Playable(uri: /music/track 7.flac"));
    }

    void playableEquality()
    {
        Playable a = samplePlayable(1);
        Playable b = samplePlayable(1);
        QCOMPARE(a, b);
        b.subtitle = {QStringLiteral("Artist ß"), QStringLiteral("Artist A")};
        QVERIFY(a != b); // order matters
        // Starting again from an equal copy leaves the shortened description as the only
        // difference. The copy shares its lists with the first item until removeLast detaches
        // them, so the first item keeps both entries.
        b = a;
        b.description.removeLast();
        QVERIFY(a != b);
    }

    void playableRejects_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Each row spoils exactly one thing in an otherwise complete item, so a failing row points
        // at the check concerned.
        QTest::newRow("missing uri") << QByteArray(R"({"title":"t","subtitle":[],"description":[]})");
        QTest::newRow("missing description") << QByteArray(R"({"uri":"u","title":"t","subtitle":[]})");
        QTest::newRow("uri number") << QByteArray(R"({"uri":1,"title":"t","subtitle":[],"description":[]})");
        QTest::newRow("title null") << QByteArray(R"({"uri":"u","title":null,"subtitle":[],"description":[]})");
        QTest::newRow("subtitle text") << QByteArray(R"({"uri":"u","title":"t","subtitle":"a","description":[]})");
        // The array itself is of the right kind here and its first element is good, so the reader
        // has to check the elements one by one.
        QTest::newRow("subtitle element number")
            << QByteArray(R"({"uri":"u","title":"t","subtitle":["a",2],"description":[]})");
        QTest::newRow("description element object")
            << QByteArray(R"({"uri":"u","title":"t","subtitle":[],"description":[{}]})");
    }
    void playableRejects()
    {
        QFETCH(QByteArray, json);
        // The macro also accepts types derived from std::invalid_argument, so the reader may throw
        // a more specific error.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Playable::fromJson(parse(json.constData())));
    }

    void playbackStateRoundTrip()
    {
        // Each field named here differs from its default, so a field dropped while writing or
        // reading would come back as the default and break the comparison. The position stays zero
        // and is left out of the JSON.
        const PlaybackState state{
            .index = 1,
            .playables = {samplePlayable(1), samplePlayable(2), samplePlayable(3)},
            .rate = 1.25,
            .pitch = 0.9,
            .volume = 42.5,
            .shuffle = true,
            .loop = Loop::all,
            .replayGain = ReplayGain::album,
            .replayGainPreamp = -3.5,
            .crossfadeDuration = 6s,
        };
        const QJsonObject json = state.toJson();
        // The 6s literal converts to the field's unit, microseconds, which gives 6000000 in the
        // JSON.
        QCOMPARE(json.value("crossfade_duration").toInteger(), 6000000);
        QCOMPARE(json.value("loop").toString(), "all");
        QCOMPARE(json.value("replay_gain").toString(), "album");
        const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // The comparison of the two states is exact, doubles included, so 0.9 has to come back
        // from the text as the very same double.
        QCOMPARE(PlaybackState::fromJson(QJsonDocument::fromJson(text).object()), state);
        QVERIFY(state.toString().startsWith("PlaybackState(index: 1"));
    }

    void orderedText()
    {
        const PlaybackState state{
            .index = 0,
            .playables = {Playable{"/m/a \"b\".flac", "T", {"A", "B"}, {"Album", "2001"}}},
            .rate = 1.0,
            .pitch = 0.1,
            .volume = 100.0,
            .loop = Loop::all,
            .replayGainPreamp = -2.5,
            .crossfadeDuration = 6s,
        };
        // This text fixes the stored form down to the character: the key order, 1.0 rather than 1
        // for doubles, a whole number for the crossfade, escaped quotes, and no "position" because
        // it is zero.
        const QString expected = QStringLiteral(
            "{\"index\":0,\"playables\":[{\"uri\":\"/m/a \\\"b\\\".flac\",\"title\":\"T\",\"subtitle\":[\"A\",\"B\"],"
            "\"description\":[\"Album\",\"2001\"]}],\"rate\":1.0,\"pitch\":0.1,\"volume\":100.0,\"shuffle\":false,"
            "\"loop\":\"all\",\"replay_gain\":\"off\",\"replay_gain_preamp\":-2.5,\"crossfade_duration\":6000000}");
        QCOMPARE(state.toJsonText(), expected);
        // The text reads back to the same state and holds the same object.
        const QJsonObject parsed = QJsonDocument::fromJson(state.toJsonText().toUtf8()).object();
        // Objects compare by content whatever the order of their keys, so the key order is checked
        // only by the text comparison above.
        QCOMPARE(parsed, state.toJson());
        QCOMPARE(PlaybackState::fromJson(parsed), state);
    }

    void playbackStateDefault()
    {
        const QJsonObject json = PlaybackState{}.toJson();
        QCOMPARE(json, parse(R"({"index":0,"playables":[],"rate":1.0,"pitch":1.0,"volume":100.0,"shuffle":false,
            "loop":"off","replay_gain":"off","replay_gain_preamp":0.0,"crossfade_duration":0})"));
    }

    void playbackStateTruncatesReals()
    {
        QJsonObject json = validState();
        json["index"] = 1.7;
        // The fraction is cut off, leaving 1500000 µs, which equals 1500ms. Rounding would give
        // 1500001 and fail.
        json["crossfade_duration"] = 1500000.9;
        const PlaybackState state = PlaybackState::fromJson(json);
        QCOMPARE(state.index, 1);
        QCOMPARE(state.crossfadeDuration, 1500ms);
    }

    // Saved values are checked before they reach the player, field by field:
    // a number out of its range takes its default or is clamped, and the
    // queue is always kept.
    void playbackStateSanitizes_data()
    {
        // "key" is the JSON key that is overwritten, while "field" chooses the struct member to
        // look at. They differ for the crossfade, which is "crossfade_duration" in the JSON and
        // "crossfade" here.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // With two items the last index is 1, so 5 is clamped to 1 and not reset to 0.
        QTest::newRow("index past the end") << "index" << QJsonValue(5) << "index" << QVariant(qint64(1));
        QTest::newRow("negative index") << "index" << QJsonValue(-3) << "index" << QVariant(qint64(0));
        // This lies far beyond a 64-bit integer, and converting such a double directly is
        // undefined in C++. The range has to be dealt with while the value is still a double.
        QTest::newRow("index hugely negative") << "index" << QJsonValue(-1e300) << "index" << QVariant(qint64(0));
        QTest::newRow("boosted volume") << "volume" << QJsonValue(150) << "volume" << QVariant(150.0);
        QTest::newRow("full boost") << "volume" << QJsonValue(200) << "volume" << QVariant(200.0);
        QTest::newRow("volume above 200") << "volume" << QJsonValue(250) << "volume" << QVariant(200.0);
        QTest::newRow("negative volume") << "volume" << QJsonValue(-1) << "volume" << QVariant(0.0);
        QTest::newRow("rate negative") << "rate" << QJsonValue(-2.5) << "rate" << QVariant(1.0);
        QTest::newRow("pitch zero") << "pitch" << QJsonValue(0.0) << "pitch" << QVariant(1.0);
        QTest::newRow("index huge") << "index" << QJsonValue(1e300) << "index" << QVariant(qint64(1));
        QTest::newRow("rate zero") << "rate" << QJsonValue(0) << "rate" << QVariant(1.0);
        QTest::newRow("pitch negative") << "pitch" << QJsonValue(-1.0) << "pitch" << QVariant(1.0);
        QTest::newRow("crossfade negative") << "crossfade_duration" << QJsonValue(-1) << "crossfade" << QVariant(qint64(0));
        // 1e19 is above the largest signed 64-bit value, about 9.22e18, so it cannot be held as a
        // count of microseconds and the default of 0 applies. It is not clamped to the largest
        // duration.
        QTest::newRow("crossfade huge") << "crossfade_duration" << QJsonValue(1e19) << "crossfade" << QVariant(qint64(0));
    }
    void playbackStateSanitizes()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        QJsonObject json = validState();
        json[key] = value;
        // The expected warning has to be announced before the call that causes it, and Qt Test
        // fails the case if it never arrives. The row thus checks both the default and the
        // warning. Index and volume are clamped instead and have no warning announced.
        if (key == "rate" || key == "pitch" || key == "crossfade_duration")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("\"" + key + "\" is out of range"));
        const PlaybackState state = PlaybackState::fromJson(json);
        // The last branch stands for the crossfade, so a row with a new field name needs a branch
        // of its own or it would compare the duration.
        const QVariant actual = field == "index" ? QVariant(state.index)
            : field == "volume"                  ? QVariant(state.volume)
            : field == "rate"                    ? QVariant(state.rate)
            : field == "pitch"                   ? QVariant(state.pitch)
                                                 : QVariant(qint64(state.crossfadeDuration.count()));
        QCOMPARE(actual, expected);
        // Every other field is read as saved.
        const PlaybackState saved = PlaybackState::fromJson(validState());
        QCOMPARE(state.playables, saved.playables);
        // Rate and volume are skipped when they are the field under test, since they then differ
        // from the baseline on purpose.
        if (field != "rate")
            QCOMPARE(state.rate, saved.rate);
        if (field != "volume")
            QCOMPARE(state.volume, saved.volume);
        QCOMPARE(state.loop, saved.loop);
    }

    void playbackStateTextKeepsPlaceholders()
    {
        PlaybackState state;
        // Texts with %1 or %2 in them would be altered if they were inserted first and a later
        // QString::arg call then replaced the markers they contain. File names and titles may hold
        // such sequences and must appear unchanged.
        state.playables = {Playable{.uri = "/m/%1.flac", .title = "%1 and %2 and %9", .subtitle = {}, .description = {}}};
        state.crossfadeDuration = 6s;
        const QString text = state.toString();
        QVERIFY2(text.contains("title: %1 and %2 and %9,"), qPrintable(text));
        QVERIFY2(text.contains("uri: /m/%1.flac,"), qPrintable(text));
        QVERIFY2(text.endsWith("crossfadeDuration: 6000000 µs)"), qPrintable(text));
    }

    // An empty queue has no last item, and clamping to size minus one would give -1. The index has
    // to end up as 0.
    void playbackStateEmptyQueueIndex()
    {
        QJsonObject json = PlaybackState{}.toJson();
        json["index"] = 4;
        QCOMPARE(PlaybackState::fromJson(json).index, 0);
    }

    void playbackStateRejects_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined removes the key
        QTest::newRow("missing index") << "index" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing playables") << "playables" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing crossfade") << "crossfade_duration" << QJsonValue(QJsonValue::Undefined);
        // From here on the key is present but its value is of the wrong kind or names an unknown
        // mode. Unlike a number outside its range, such a value is refused and not mended.
        QTest::newRow("index text") << "index" << QJsonValue("1");
        QTest::newRow("rate text") << "rate" << QJsonValue("fast");
        QTest::newRow("shuffle number") << "shuffle" << QJsonValue(1);
        QTest::newRow("loop unknown") << "loop" << QJsonValue("forever");
        QTest::newRow("replay gain unknown") << "replay_gain" << QJsonValue("loud");
        QTest::newRow("preamp null") << "replay_gain_preamp" << QJsonValue(QJsonValue::Null);
        QTest::newRow("playables object") << "playables" << QJsonValue(QJsonObject{});
        // One bad element makes the whole state fail; the reader does not skip it and keep the
        // rest of the queue.
        QTest::newRow("playable element text") << "playables" << QJsonValue(QJsonArray{"x"});
        QTest::newRow("playable element incomplete") << "playables" << QJsonValue(QJsonArray{QJsonObject{{"uri", "u"}}});
    }
    void playbackStateRejects()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject json = validState();
        if (value.isUndefined())
            json.remove(key);
        else
            json[key] = value;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PlaybackState::fromJson(json));
    }

    void playbackStateClampsHugeNumbersInText()
    {
        // Numbers as they come from a damaged file: beyond any 64-bit integer.
        QJsonObject json = parse(R"({"index":1e19,"playables":[],"rate":1,"pitch":1,"volume":100,"shuffle":false,
            "loop":"off","replay_gain":"off","replay_gain_preamp":0,"crossfade_duration":0})");
        // 1e19 does not fit a signed 64-bit integer, and the queue is empty, so the index becomes
        // 0 without an error.
        QCOMPARE(PlaybackState::fromJson(json).index, 0);
        // The same object is refused once the rate is null: a number too large can be mended, a
        // value that is no number cannot.
        json["rate"] = QJsonValue(QJsonValue::Null);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, PlaybackState::fromJson(json));
    }

    // The stored text read straight from the text gives what the JSON
    // reader gives, whatever form the text was written in (the ordered
    // writer's, an older one with sorted keys, indented); a text in no plain
    // form is left to the JSON reader (none).
    void storedTextReadDirectly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("direct"); // read without the JSON reader

        // Sets each field away from its default, including the position, so the optional key is in
        // the text too. The middle item mixes what a text reader can trip over: quotes, a tab, a
        // line break, a backslash, a control character, a character outside the 16-bit range and
        // empty lists.
        PlaybackState odd{
            .index = 2,
            .playables = {samplePlayable(1),
                          Playable{.uri = QStringLiteral("https://radio.example/a?b=1&c=\"2\""),
                                   .title = QStringLiteral("Tab\there, line\nbreak, back\\slash /, é, 😀, \u0001"),
                                   .subtitle = {},
                                   .description = {}},
                          samplePlayable(3)},
            .rate = 1.5,
            .pitch = 0.75,
            .volume = 150.0,
            .shuffle = true,
            .loop = Loop::one,
            .replayGain = ReplayGain::track,
            .replayGainPreamp = -2.5,
            .crossfadeDuration = 3s,
            .position = 1500ms,
        };
        QTest::newRow("ordered writer") << odd.toJsonText() << true;
        // QJsonDocument writes keys sorted, so "crossfade_duration" comes first and each item
        // begins with "description". The direct reader must not depend on the order of the keys.
        QTest::newRow("sorted keys, as an older writer left them")
            << QString::fromUtf8(QJsonDocument(odd.toJson()).toJson(QJsonDocument::Compact)) << true;
        // Here line breaks and spaces stand between the tokens, inside the items as well.
        QTest::newRow("indented") << QString::fromUtf8(QJsonDocument(odd.toJson()).toJson(QJsonDocument::Indented))
                                  << true;
        QTest::newRow("empty queue") << PlaybackState{}.toJsonText() << true;
        QTest::newRow("escaped texts")
            << QStringLiteral("{\"index\":7,\"playables\":[{\"uri\":\"\\/a\\u00e9\\ud83d\\ude00.flac\",\"title\":\"\\\"T\\\"\\b\\f\\r\","
                              "\"subtitle\":[\"x\"],\"description\":[]}],\"rate\":1,\"pitch\":1.0,\"volume\":100,"
                              "\"shuffle\":false,\"loop\":\"all\",\"replay_gain\":\"album\",\"replay_gain_preamp\":1e1,"
                              "\"crossfade_duration\":2.5e6}")
            << true;
        // Left to the JSON reader: what it makes of them stays its own.
        QTest::newRow("lone surrogate")
            << QStringLiteral("{\"index\":0,\"playables\":[{\"uri\":\"\\ud800\",\"title\":\"t\",\"subtitle\":[],\"description\":[]}],"
                              "\"rate\":1,\"pitch\":1,\"volume\":100,\"shuffle\":false,\"loop\":\"off\",\"replay_gain\":\"off\","
                              "\"replay_gain_preamp\":0,\"crossfade_duration\":0}")
            << false;
        // The text is valid JSON, but the fifth key takes the item out of the plain form. An empty
        // result only means that the direct reader declines; it does not say that the text is bad.
        QTest::newRow("an item with a key of its own")
            << QStringLiteral("{\"index\":0,\"playables\":[{\"uri\":\"u\",\"title\":\"t\",\"subtitle\":[],\"description\":[],\"x\":1}],"
                              "\"rate\":1,\"pitch\":1,\"volume\":100,\"shuffle\":false,\"loop\":\"off\",\"replay_gain\":\"off\","
                              "\"replay_gain_preamp\":0,\"crossfade_duration\":0}")
            << false;
    }
    void storedTextReadDirectly()
    {
        QFETCH(QString, text);
        QFETCH(bool, direct);
        const std::optional<PlaybackState> read = PlaybackState::fromStoredText(text);
        QCOMPARE(read.has_value(), direct);
        // Only texts read directly are compared. For the others the case asks for an empty result
        // and leaves open what the JSON reader makes of them.
        if (direct)
            QCOMPARE(*read, PlaybackState::fromJson(QJsonDocument::fromJson(text.toUtf8()).object()));
    }

    // A long stored queue is held for the whole session: the list read holds
    // no room beyond its items.
    void storedQueueHeldWithoutSpareRoom()
    {
        PlaybackState state;
        for (int i = 0; i < 1000; ++i)
            state.playables.append(samplePlayable(i));
        const std::optional<PlaybackState> read = PlaybackState::fromStoredText(state.toJsonText());
        QVERIFY(read);
        QCOMPARE(read->playables, state.playables);
        // A list grown item by item usually keeps spare capacity, so equality here asks for more
        // than appending: the reader has to size the list exactly or give the excess back.
        QCOMPARE(read->playables.capacity(), read->playables.size());
    }

    // What the JSON reader refuses is refused here too (none), and so left to
    // the reader, which refuses it with its error; nothing is taken half.
    void storedTextRefusesWhatJsonRefuses_data()
    {
        QTest::addColumn<QString>("text");
        // The rows below edit copies of this text by search and replace, so the pieces searched
        // for must match the writer's output exactly. If that output changes, a replacement may
        // find nothing, the text stays valid, and the row fails.
        const QString valid = PlaybackState{.playables = {samplePlayable(1)}}.toJsonText();
        QTest::newRow("not JSON") << QStringLiteral("{\"index\":0,\"playables\":[");
        QTest::newRow("trailing text") << valid + QStringLiteral("x");
        QTest::newRow("unknown loop") << QString(valid).replace(QStringLiteral("\"loop\":\"off\""),
                                                               QStringLiteral("\"loop\":\"forever\""));
        // The comma goes with the key, which keeps the text well formed and leaves the missing
        // field as the only reason to refuse it.
        QTest::newRow("missing rate") << QString(valid).replace(QStringLiteral("\"rate\":1.0,"), QString());
        // The title contains quotes, so the piece to remove has to be spelled with its backslashes
        // as they stand in the stored text.
        QTest::newRow("item without title")
            << QString(valid).replace(QStringLiteral("\"title\":\"Title \\\"1\\\"\","), QString());
        QTest::newRow("number in a subtitle") << QString(valid).replace(QStringLiteral("\"Artist A\""),
                                                                         QStringLiteral("1"));
        // Adds a second, empty queue before the rate. The direct reader must decline and not let
        // one of the two win unnoticed.
        QTest::newRow("queue twice") << QString(valid).replace(QStringLiteral("\"rate\""),
                                                                QStringLiteral("\"playables\":[],\"rate\""));
        // The stored text then holds a backslash followed by q, which is no JSON escape.
        QTest::newRow("bad escape") << QString(valid).replace(QStringLiteral("Artist A"), QStringLiteral("Artist \\q"));
        // This puts a raw line break inside a string, where JSON allows it only in escaped form.
        QTest::newRow("control character") << QString(valid).replace(QStringLiteral("Artist A"),
                                                                      QStringLiteral("Artist\nA"));
    }
    void storedTextRefusesWhatJsonRefuses()
    {
        QFETCH(QString, text);
        QVERIFY(!PlaybackState::fromStoredText(text).has_value());
    }

    // A queue of a whole library repeats each artist's and album's lists:
    // read back, equal lists are held once.
    void readQueueHoldsEqualListsOnce()
    {
        PlaybackState state;
        // Six items share two subtitles and three descriptions: item 4, for example, has Artist 0
        // and Album 1. The two cycles differ, so the lists must be shared separately and not as
        // whole items.
        for (int n = 0; n < 6; ++n)
            state.playables << Playable{.uri = QStringLiteral("/music/%1.flac").arg(n),
                                        .title = QStringLiteral("Track %1").arg(n),
                                        .subtitle = {QStringLiteral("Artist %1").arg(n % 2)},
                                        .description = {QStringLiteral("Album %1").arg(n % 3), QStringLiteral("2001")}};
        const QString text = state.toJsonText();
        const PlaybackState viaJson = PlaybackState::fromJson(QJsonDocument::fromJson(text.toUtf8()).object());
        const std::optional<PlaybackState> direct = PlaybackState::fromStoredText(text);
        QVERIFY(direct);
        for (const PlaybackState &read : {viaJson, *direct}) {
            QCOMPARE(read, state);
            for (int n = 2; n < 6; ++n) {
                // isSharedWith asks whether two lists use the same storage, which equality alone
                // cannot show. Item 5 has to share its subtitle with item 1 and its description
                // with item 2.
                QVERIFY(read.playables[n].subtitle.isSharedWith(read.playables[n % 2].subtitle));
                QVERIFY(read.playables[n].description.isSharedWith(read.playables[n % 3].description));
            }
            // Artist 1 and Artist 0 are different texts, so sharing here would mean that unequal
            // lists had been merged.
            QVERIFY(!read.playables[1].subtitle.isSharedWith(read.playables[0].subtitle));
        }
    }

    void lastfmSession()
    {
        const LastfmSession session{"user", "secret-session-key"};
        QCOMPARE(LastfmSession::fromJson(session.toJson()), session);
        // The text form is the kind of thing that ends up in logs, so the session key must not
        // appear in it.
        QVERIFY(!session.toString().contains("secret-session-key"));
        QVERIFY(LastfmSession{}.isEmpty());
        // The two rejections cover a key that is absent and one that holds a number instead of
        // text.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LastfmSession::fromJson(parse(R"({"name":"u"})")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, LastfmSession::fromJson(parse(R"({"name":"u","key":5})")));
    }
};

// Runs the class with a core application only, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(AppModelsTest)
#include "appmodels_test.moc"
