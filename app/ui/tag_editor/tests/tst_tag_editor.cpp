// The tag editor's state over a real tag helper on copies of the fixtures:
// the changed flags, several values per key, the cover checks, the save
// with its library update, and the fill from a search result served by a
// local fake web service.
#include "app/api/tests/fakes.h"
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/tag_editor/cover_bytes.h"
#include "app/ui/tag_editor/tag_editor_notifier.h"
#include "app/ui/media_library/search/search_results_model.h"
#include "app/ui/router/route_extras.h"
#include "app/ui/tag_editor/track_search_model.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace mediaplayertest;

namespace {

// Encodes a plain 32 by 32 picture with Qt's image writer for the given format name. The result is
// a real PNG or JPEG but small, so it passes a size check until a test pads it.
QByteArray imageBytes(const char *format)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Gives back the path so a call can be used as an argument. If the file cannot be opened or the
// write is short, the result is an empty string. The parent folder must exist, since opening a
// file does not create it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Starts a new reader for every call, so what comes back is read from the file and not taken from
// the state of an editor that is still open.
tags::PropertyMap readProperties(const QString &path)
{
    tags::TagWriter reader(path);
    return testsupport::waitFor(reader.getProperties());
}

// A notifier over path, opened.
std::unique_ptr<TagEditorNotifier> openEditor(const QString &path)
{
    // The resource has to be set before opened() is awaited, since setting it is what starts the
    // opening. The wait also ends when the file could not be opened, so a caller that cares checks
    // loading() or the error signal.
    auto editor = std::make_unique<TagEditorNotifier>();
    editor->setResource(path);
    testsupport::waitFor(editor->opened());
    return editor;
}

// The texts a list model shows under role, row by row.
QStringList column(const QAbstractListModel *model, int role)
{
    QStringList texts;
    // A null model gives an empty list, because the condition tests the pointer again before
    // rowCount() is called.
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts << model->data(model->index(row), role).toString();
    return texts;
}

// A tag of the file as ffprobe reads it: the container's, else the audio
// stream's (Ogg keeps its tags there).
QString probedTag(const QString &path, const QString &key)
{
    // Without ffprobe the result is empty, the same as for a tag that is not there. A caller that
    // compares the value must therefore look for the program first, as searchResultsFollowASave
    // does.
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        return {};
    // The key is put into the entry name, so "title" asks for format_tags=title and, if that
    // prints nothing, for stream_tags=title. The options nw=1 and nk=1 drop the section wrappers
    // and the key, so the output is the bare value.
    for (const QString &entries : {QStringLiteral("format_tags=%1"), QStringLiteral("stream_tags=%1")}) {
        QProcess probe;
        probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                              QStringLiteral("a:0"), QStringLiteral("-show_entries"), entries.arg(key),
                              QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), path});
        // Each of the two probes may take 20 seconds. A timeout or a failed start ends the search
        // with an empty result, without trying the second entry.
        if (!probe.waitForFinished(20000))
            return {};
        // The output ends with a line break, which must go before the value can be compared or
        // tested for being empty.
        const QString value = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Reads the row as the screen would show it, not the file. A missing key gives a null string,
// which compares equal to an empty text, so this cannot tell a removed row from a cleared one.
QString textOf(const TagEditorNotifier &editor, const QString &key)
{
    const auto &rows = editor.properties()->rows();
    const int row = editor.properties()->indexOf(key);
    return row < 0 ? QString() : rows.at(row).text;
}

} // namespace

// Qt Test runs the slots in the order they are declared, on one object, so the library in m_env
// and the files in m_dir are shared by the tests. Tests that save library tracks use different
// ones: A in saveUpdatesTheLibrary, and B, C and E in the rows of searchResultsFollowASave. A new
// test that edits a library file should take one of its own or undo what it did.
class TagEditorTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    // Holds the copies and made-up files of the tests; the folder goes away with the test object.
    QTemporaryDir m_dir;

    // Copies a fixture so that saves never touch the original. The counter goes in front of the
    // name because QFile::copy does not overwrite: the first two copies of tone.flac are
    // 1-tone.flac and 2-tone.flac. The result is empty when the copy fails.
    QString copy(const QString &name)
    {
        const QString target = m_dir.filePath(QStringLiteral("%1-%2").arg(++m_copies).arg(name));
        return QFile::copy(testsupport::fixture(name), target) ? target : QString();
    }
    // Also counted up by the tests that build their own file names in m_dir, so names stay
    // distinct across data rows.
    int m_copies = 0;

private slots:
    void initTestCase()
    {
        // Sets up the library and its files once for the whole run, before the first test asks for
        // ApplicationMediaLibrary::instance() or m_env.files.
        m_env.setUp();
        // The desktop trash on Linux lives under XDG_DATA_HOME. Pointing it into the temporary
        // folder keeps the user's own trash out of the run and lets saveUpdatesTheLibrary look
        // into data/Trash/files.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.dir.filePath(QStringLiteral("data"))));
        // The expected messages are read from this same Localization instance when they are
        // compared, so the language must be in place before an editor reports anything.
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
    }

    // What counts as a change: real differences of the trimmed texts.
    void flags_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("changed");
        QTest::newRow("blanks around a value") << "blanks" << false;
        QTest::newRow("a value cleared") << "clear" << true;
        // The key is added with its default empty text. Keys with blank texts are left out of
        // propertiesMap(), so the new row shows on screen but is no difference from the file.
        QTest::newRow("an empty key added") << "add" << false;
        QTest::newRow("edited and restored") << "restore" << false;
        QTest::newRow("edited") << "edit" << true;
        QTest::newRow("a property removed") << "remove" << true;
    }
    void flags()
    {
        // The action names one edit, made on a new copy of the file for each row. An unknown name
        // would fall through to the last branch and remove ALBUM.
        QFETCH(QString, action);
        QFETCH(bool, changed);
        const QString path = copy(QStringLiteral("tone.flac"));
        auto editor = openEditor(path);
        QVERIFY(!editor->loading());
        QCOMPARE(editor->lockedReason(), QString());
        // Pins the starting text, because the "blanks" row only makes sense if its padded text is
        // exactly this title after trimming.
        const QString title = textOf(*editor, QStringLiteral("TITLE"));
        QCOMPARE(title, QStringLiteral("Tone flac"));
        if (action == u"blanks")
            editor->setText(QStringLiteral("TITLE"), QStringLiteral("  Tone flac \t"));
        else if (action == u"clear")
            editor->setText(QStringLiteral("TITLE"), QStringLiteral("   "));
        else if (action == u"add")
            editor->addProperty(QStringLiteral("COMPOSER"));
        else if (action == u"restore") {
            // The check in the middle shows that the flag went up, so the final false proves it
            // came down again and was not simply never set.
            editor->setText(QStringLiteral("TITLE"), QStringLiteral("Other"));
            QVERIFY(editor->propertiesChanged());
            editor->setText(QStringLiteral("TITLE"), title);
        } else if (action == u"edit")
            editor->setText(QStringLiteral("TITLE"), QStringLiteral("Other"));
        else
            editor->removeProperty(QStringLiteral("ALBUM"));
        QCOMPARE(editor->propertiesChanged(), changed);
        QVERIFY(!editor->coverChanged());
        // This row goes on to the file: a cleared text must take the key out of the tags, not
        // leave it there with an empty value. After the save the file itself has no title, so the
        // blank row no longer counts as a change.
        if (action == u"clear") {
            testsupport::waitFor(editor->saveTask());
            QVERIFY(!readProperties(path).contains(QStringLiteral("TITLE")));
            QVERIFY(!editor->propertiesChanged());
        }
    }

    // Several values of a key show joined and survive an edit of another
    // key; an edited text is split back into values.
    void severalValues()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        {
            // The values are prepared by a separate writer, whose scope ends before the editor
            // opens the file.
            tags::TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("ARTIST"), {QStringLiteral("A"), QStringLiteral("B")}));
            // One value that looks like two joined ones. It tells a split by key from a split of
            // every text that has a semicolon in it.
            testsupport::waitFor(writer.setProperty(QStringLiteral("COMMENT"), {QStringLiteral("one; two")}));
            testsupport::waitFor(writer.save());
        }
        auto editor = openEditor(path);
        QCOMPARE(textOf(*editor, QStringLiteral("ARTIST")), QStringLiteral("A; B"));
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("New title"));
        testsupport::waitFor(editor->saveTask());
        // ARTIST was not edited, yet the save must write it back as two values and not as the
        // joined text "A; B".
        tags::PropertyMap properties = readProperties(path);
        QCOMPARE(properties.value(QStringLiteral("ARTIST")), (QStringList{"A", "B"}));
        QCOMPARE(properties.value(QStringLiteral("TITLE")), QStringList{"New title"});

        // Splitting at ";" gives "A", " B2" and two empty pieces. The blanks are trimmed and the
        // empty pieces dropped, so the file should hold just A and B2.
        editor->setText(QStringLiteral("ARTIST"), QStringLiteral("A; B2;;"));
        // A text that is one value (a comment) stays one value.
        editor->setText(QStringLiteral("COMMENT"), QStringLiteral("one; two; three"));
        testsupport::waitFor(editor->saveTask());
        properties = readProperties(path);
        QCOMPARE(properties.value(QStringLiteral("ARTIST")), (QStringList{"A", "B2"}));
        QCOMPARE(properties.value(QStringLiteral("COMMENT")), QStringList{"one; two; three"});
    }

    // A library track: the library shows the new title, the playlists follow
    // it, the file stays where it was and nothing goes to the trash.
    void saveUpdatesTheLibrary()
    {
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const QString path = m_env.files.value(u'A');
        const std::optional<medialibrary::Track> before = library.lookupTrack({path});
        QVERIFY(before);
        // Puts the track into a playlist, which refers to it by hash. The test can then see
        // whether that reference follows the edited tags.
        testsupport::waitFor(library.playlists().like(path));
        // The cover file is deleted first, so finding it again after the save proves that the
        // library read the track anew and did not just keep what it had.
        QFile::remove(medialibrary::HashEncoder::trackUriToCoverFile(library.covers(), path));

        // No replacement library update is set here, so the save runs against the application's
        // own media library.
        auto editor = openEditor(path);
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Edited in the editor"));
        testsupport::waitFor(editor->saveTask());
        QVERIFY(editor->saved());
        QVERIFY(!editor->propertiesChanged());

        const std::optional<medialibrary::Track> after = library.lookupTrack({path});
        QVERIFY(after);
        QCOMPARE(after->title(), QStringLiteral("Edited in the editor"));
        // The track must be updated in place. A sixth entry would mean the saved file had been
        // added as a new track, and a fourth that it had been lost.
        QCOMPARE(library.tracks().size(), 5);
        QVERIFY(QFile::exists(path));
        // The reread wrote the file's embedded cover again.
        QVERIFY(QFile::exists(medialibrary::HashEncoder::trackUriToCoverFile(library.covers(), path)));
        const QList<medialibrary::PlaylistEntry> liked =
            testsupport::waitFor(library.playlists().playlistEntries(library.playlists().likedPlaylist()));
        QCOMPARE(liked.size(), 1);
        // The expected hash is computed from the track as it is after the save. An entry left with
        // the hash of the old tags would fail here even though the playlist still has one entry.
        QCOMPARE(liked.first().hash, std::optional<QString>(medialibrary::HashEncoder::trackToHash(*after)));
        const QDir trash(m_env.dir.filePath(QStringLiteral("data/Trash/files")));
        // The trash folder is created only when something is moved there, so a missing folder
        // counts as empty.
        QVERIFY(!trash.exists() || trash.isEmpty());
        // The library is shared with later tests, so the like is taken back.
        testsupport::waitFor(library.playlists().unlike(path));
    }

    // The file was written but the library could not follow: said so, and
    // the editor saves again afterwards.
    void libraryFailureIsToldApart()
    {
        const QString path = copy(QStringLiteral("tone.mp3"));
        auto editor = openEditor(path);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        int updates = 0;
        // The first update throws and later ones succeed. Thrown inside a coroutine, the exception
        // is kept in the task and comes out where the update is awaited, as a real failure of the
        // library would.
        editor->setLibraryUpdate([&updates](QString) -> QCoro::Task<> {
            if (++updates == 1)
                throw std::runtime_error("the library database is locked");
            co_return;
        });
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("First"));
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        // The message differs from that of a failed save, because the tags did reach the file, as
        // the next check confirms.
        QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_SAVED_LIBRARY_NOT_UPDATED);
        QCOMPARE(readProperties(path).value(QStringLiteral("TITLE")), QStringList{"First"});
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Second"));
        testsupport::waitFor(editor->saveTask());
        // Still the one error from the first save: the second save must go through without a
        // message, which shows that the failed update left the editor usable.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(readProperties(path).value(QStringLiteral("TITLE")), QStringList{"Second"});
    }

    // A failed save keeps the edits on screen, says so once, and a retry
    // once the cause is gone writes them.
    void failedSaveKeepsTheEditsAndRetries()
    {
        // Uses a temporary folder of its own, since the test renames the album folder and must not
        // move the copies of other tests.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("album"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/a.ogg");
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.ogg")), path));
        auto editor = openEditor(path);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Kept"));
        // The folder is gone while the editor is open (an unplugged drive).
        const QString away = dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().rename(folder, away));
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_ERROR_SAVE);
        // The edits were not written, so they must still count as changes, and the editor must
        // have left its loading state or the user could not try again.
        QVERIFY(editor->propertiesChanged());
        QVERIFY(!editor->loading());
        QCOMPARE(textOf(*editor, QStringLiteral("TITLE")), QStringLiteral("Kept"));
        // The file is back under the same path, and the retry uses the same editor without setting
        // the resource again. It has to recover from whatever the failed save left behind.
        QVERIFY(QDir().rename(away, folder));
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        QVERIFY(!editor->propertiesChanged());
        QCOMPARE(readProperties(path).value(QStringLiteral("TITLE")), QStringList{"Kept"});
    }

    // Pictures are judged by their bytes and size, whatever their name.
    // Another program rewrote the file while the editor had it open: the
    // save writes nothing, says why, keeps the edits, and a second save
    // writes them into the other program's file.
    void changedFileIsRefused()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        auto editor = openEditor(path);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Mine"));
        {
            tags::TagWriter other(path);
            // The other program's edit touches a different key than the editor's. The last check
            // can then tell a merge into the new file from a save that put the old tags back.
            testsupport::waitFor(other.setProperty(QStringLiteral("COMMENT"), {QString(30000, u'o')}));
            testsupport::waitFor(other.save());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The whole file is kept for a byte comparison, because equal tags alone would not show
        // that the refused save left the file untouched.
        const QByteArray written = file.readAll();
        file.close();
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_ERROR_FILE_CHANGED);
        // The file is opened again by path, so the comparison reads what is there now, even if a
        // save had put a new file in place of the old one.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
        file.close();
        QVERIFY(editor->propertiesChanged());
        QCOMPARE(textOf(*editor, QStringLiteral("TITLE")), QStringLiteral("Mine"));
        // The same call that was just refused now succeeds. The refusal must therefore have made
        // the editor take the changed file as its new starting point while keeping the text on
        // screen.
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        const tags::PropertyMap saved = readProperties(path);
        QCOMPARE(saved.value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Mine")});
        QCOMPARE(saved.value(QStringLiteral("COMMENT")), QStringList{QString(30000, u'o')});
    }

    // A file whose save would lose tags the editor cannot show, or whose
    // audio has no recorded end, is not written; the editor says why and
    // keeps the edit.
    void unkeptTagsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("MP3 with an empty frame hiding the others") << "mp3";
        QTest::newRow("WAV written as a stream") << "wav";
        // Every save fails to read its tags back as they were: tried at
        // open, said at once.
        QTest::newRow("MP3 with a grouped frame") << "grouped";
    }
    void unkeptTagsAreRefused()
    {
        QFETCH(QString, kind);
        // The grouped case is an MP3 file too, so its kind cannot serve as the extension as it
        // does for the other two.
        const QString path = m_dir.filePath(
            QStringLiteral("%1-odd.%2").arg(++m_copies).arg(kind == u"grouped" ? QStringLiteral("mp3") : kind));
        QByteArray bytes;
        // The frame's size field is 7: one group byte, one text encoding byte and the five letters
        // of "Label". The byte strings are given with their lengths because they contain zero
        // bytes, at which a plain C string would end.
        if (kind == u"grouped") {
            // A TPUB frame whose flags give it a group byte.
            bytes = tagtest::odd::withFrames(tagtest::readAll(testsupport::fixture(QStringLiteral("tone.mp3"))), 0,
                                             {QByteArray("TPUB") + tagtest::odd::be32(7) + QByteArray("\x00\x20", 2)
                                              + QByteArray("\x07\x00" "Label", 7)});
            QVERIFY(tagtest::writeAll(path, bytes));
        } else {
            // The MP3 gets a TENC frame without any content. The WAV gets 0xFFFFFFFF as the size
            // of its samples, the largest value of the 32-bit field, which cannot be the real
            // length of so short a file.
            bytes = kind == u"mp3"
                ? tagtest::odd::withFrames(tagtest::readAll(testsupport::fixture(QStringLiteral("tone.mp3"))), 0,
                                           {tagtest::odd::frame23("TENC", {})})
                : tagtest::odd::withSamplesSize(tagtest::readAll(testsupport::fixture(QStringLiteral("tone.wav"))),
                                                0xFFFFFFFFu);
            QVERIFY(tagtest::writeAll(path, bytes));
        }
        auto editor = openEditor(path);
        // Said at once, with the reason.
        const bool unread = kind != u"wav";
        // Two kinds share the message about unread tags, and the WAV file has its own. The detail
        // checked next tells the two MP3 cases apart.
        QCOMPARE(editor->lockedReason(), unread ? Localization::instance().TAG_EDITOR_LOCKED_UNREAD_TAGS
                                                : Localization::instance().TAG_EDITOR_LOCKED_UNKNOWN_AUDIO_LENGTH);
        QVERIFY2(editor->lockedDetail().startsWith(kind == u"mp3"       ? u"Its ID3v2 tag holds"
                                                   : kind == u"grouped" ? u"A save would not write its tags back as they "
                                                                          u"are: LABEL: written as \""
                                                                        : u"The WAV file's \"data\""),
                 qPrintable(editor->lockedDetail()));
        // When the tags are locked for one of these reasons, no save can go through at all, so a
        // new cover has to be refused as well.
        QVERIFY(editor->coverLocked());
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        editor->addProperty(QStringLiteral("TITLE"));
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Mine"));
        testsupport::waitFor(editor->saveTask());
        // The lock does not keep the edit or the call to save from being made. The save itself
        // must refuse, with exactly one message, and this message is not the text shown at
        // opening.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), unread ? Localization::instance().TAG_EDITOR_ERROR_UNREAD_TAGS
                                                           : Localization::instance().TAG_EDITOR_ERROR_UNKNOWN_AUDIO_LENGTH);
        // A byte comparison, since the tags of these files are just what a reader may not see in
        // full.
        QCOMPARE(tagtest::readAll(path), bytes);
        QVERIFY(editor->propertiesChanged());
        QVERIFY(!editor->loading());
        QCOMPARE(textOf(*editor, QStringLiteral("TITLE")), QStringLiteral("Mine"));
    }

    // Files as other taggers leave them (an ID3v1 tag of values cut to what
    // it holds, attributes of several values) open editable and save.
    void taggersFilesAreEditable_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("MP3 whose ID3v1 tag mutagen wrote of values beyond Latin-1") << "mutagen-v1";
        QTest::newRow("WMA whose genre and composer hold two values each") << "values";
    }
    void taggersFilesAreEditable()
    {
        QFETCH(QString, layout);
        const QString extension = layout == u"values" ? QStringLiteral("wma") : QStringLiteral("mp3");
        // Takes a number from m_copies like copy() does, so the two layouts and the other tests
        // never share a file.
        const QString path = m_dir.filePath(QStringLiteral("%1-tagged.%2").arg(++m_copies).arg(extension));
        QVERIFY(tagtest::writeAll(path, tagtest::readAll(testsupport::fixture(QStringLiteral("tone.") + extension))));
        // The helper gives back an error text, which is empty on success. The row stops with that
        // text when the layout could not be made, so the editor is never tested on a plain fixture
        // by mistake.
        const QString error = tagtest::mutagenTaggerLayout(path, layout, {});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto editor = openEditor(path);
        QCOMPARE(editor->lockedReason(), QString());
        QVERIFY(!editor->coverLocked());
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        editor->setText(QStringLiteral("TITLE"), QStringLiteral("Mine"));
        testsupport::waitFor(editor->saveTask());
        // Opening without a lock is not enough: the save has its own checks and must not refuse
        // such a file either.
        QCOMPARE(errors.size(), 0);
        QCOMPARE(readProperties(path).value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Mine")});
    }

    // A value the file's format cannot hold is refused with the key named;
    // nothing is saved and the edit stays on screen.
    void valueTheFormatCannotHoldIsRefused()
    {
        const QString path = copy(QStringLiteral("tone.mp3"));
        // The whole map is kept, so the last check also notices if the refused save had written or
        // dropped any other key.
        const tags::PropertyMap before = readProperties(path);
        auto editor = openEditor(path);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        editor->setText(QStringLiteral("DATE"), QStringLiteral("abc"));
        testsupport::waitFor(editor->saveTask());
        QCOMPARE(errors.size(), 1);
        // The expected text is built from the localized template by putting DATE in the place of
        // its KEY placeholder. The user is thus told which row to correct.
        QCOMPARE(errors.first().first().toString(),
                 StringExtensions::fillPlaceholders(Localization::instance().TAG_EDITOR_ERROR_VALUE_REFUSED_KEY,
                                                    {{QStringLiteral("KEY"), QStringLiteral("DATE")}}));
        QVERIFY(editor->propertiesChanged());
        QCOMPARE(textOf(*editor, QStringLiteral("DATE")), QStringLiteral("abc"));
        QCOMPARE(readProperties(path), before);
    }

    // The rows mix names and contents on purpose: a JPEG called b.png must be taken as image/jpeg,
    // while a text called c.png must be refused.
    void coverChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mimeType"); // empty: refused
        QTest::newRow("png") << "a.png" << imageBytes("PNG") << "image/png";
        QTest::newRow("jpeg named png") << "b.png" << imageBytes("JPEG") << "image/jpeg";
        QTest::newRow("text named png") << "c.png" << QByteArray("<html>not a picture</html>") << "";
        // Begins as a valid JPEG and is padded with kMaximumSize zero bytes, so it is over the
        // limit by the length of the picture itself. Its type would be accepted, so the refusal
        // can only come from the size.
        QByteArray huge = imageBytes("JPEG");
        huge.append(QByteArray(int(coverbytes::kMaximumSize), '\0'));
        QTest::newRow("over 16 MiB") << "d.jpg" << huge << "";
    }
    void coverChecks()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mimeType);
        const QString path = copy(QStringLiteral("tone.flac"));
        auto editor = openEditor(path);
        // The fixture must have a cover already. Otherwise the refused rows could not show that a
        // bad picture leaves the current cover in place.
        const std::optional<tags::CoverData> before = editor->currentCover();
        QVERIFY(before);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        const QString picture = writeFile(m_dir.filePath(name), bytes);
        testsupport::waitFor(editor->setCoverFile(picture));
        QVERIFY(!editor->busy());
        // An empty type marks a row whose picture must be refused. Such a row ends here, as there
        // is nothing to save.
        if (mimeType.isEmpty()) {
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_ERROR_UNKNOWN_IMAGE_FILE);
            QCOMPARE(editor->currentCover(), before);
            QVERIFY(!editor->coverChanged());
            return;
        }
        QCOMPARE(errors.size(), 0);
        // The cover holds the picked file's own bytes, so the picture was not decoded and encoded
        // again on the way.
        QCOMPARE(editor->currentCover()->data, bytes);
        QCOMPARE(editor->currentCover()->mimeType, mimeType);
        QVERIFY(editor->coverChanged());
        QVERIFY(editor->coverSource().isLocalFile());
        testsupport::waitFor(editor->saveTask());
        // A new reader fetches the cover, so the check is on what the save embedded and not on the
        // editor's copy.
        tags::TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getCover())->data, bytes);
    }

    // Removing offers to revert; reverting puts the file's cover back.
    void removeAndRevert()
    {
        const QString path = copy(QStringLiteral("tone.mp3"));
        auto editor = openEditor(path);
        const std::optional<tags::CoverData> original = editor->currentCover();
        // Right after opening, the current cover is the file's own, so there is nothing to put
        // back yet.
        QVERIFY(original && !editor->canRevertCover());
        // The path has to be remembered now, because coverSource() is empty once the cover is
        // removed.
        const QString shown = editor->coverSource().toLocalFile();
        QVERIFY(QFile::exists(shown));
        testsupport::waitFor(editor->removeCoverTask());
        QVERIFY(!editor->hasCover());
        QVERIFY(editor->canRevertCover());
        QVERIFY(editor->coverChanged());
        // The picture file made for the screen must not outlive the cover it shows.
        QVERIFY(!QFile::exists(shown));
        // Unlike removeCoverTask(), this call returns nothing to await. The next line therefore
        // polls until the cover is back and the editor is no longer busy.
        editor->revertCover();
        QTRY_VERIFY(editor->hasCover() && !editor->busy());
        QCOMPARE(editor->currentCover()->data, original->data);
        QVERIFY(!editor->coverChanged());
        // Read while the editor still exists. The editor is then destroyed, and the check after it
        // shows that its last cover file went with it.
        const QString last = editor->coverSource().toLocalFile();
        editor.reset();
        QVERIFY(!QFile::exists(last));
    }

    // An exported cover's name keeps only safe characters of the type.
    void exportNames_data()
    {
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("name");
        QTest::newRow("jpeg") << "image/jpeg" << "x.jpeg";
        QTest::newRow("png") << "image/PNG" << "x.png";
        // Just the part after the last slash counts: "image/../../etc/passwd" leaves "passwd", so
        // no folder of the type can get into the file name.
        QTest::newRow("path in the type") << "image/../../etc/passwd" << "x.passwd";
        // The blank, the backslash and the semicolon are dropped from "j p\e;g", which leaves
        // "jpeg".
        QTest::newRow("odd characters") << "image/j p\\e;g" << "x.jpeg";
        // Dots are dropped as well, and with no characters left the ending falls back to "bin" so
        // that the name still has one.
        QTest::newRow("nothing left") << "image/..." << "x.bin";
    }
    void exportNames()
    {
        QFETCH(QString, mimeType);
        QFETCH(QString, name);
        QCOMPARE(coverbytes::exportName(QStringLiteral("x"), mimeType), name);
    }

    // Calls exportCoverTo() directly, since exportCover() would first ask for a target in a
    // dialog. The written file must equal the embedded bytes, with no conversion.
    void exportWritesTheBytes()
    {
        auto editor = openEditor(copy(QStringLiteral("tone.flac")));
        const QString target = m_dir.filePath(QStringLiteral("exported.jpeg"));
        testsupport::waitFor(editor->exportCoverTo(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), editor->currentCover()->data);
    }

    // A fill takes the result's non-empty texts and its picture (fetched
    // under the picture rules); the flags follow what really changed.
    void fill_data()
    {
        QTest::addColumn<QString>("coverPath"); // on the fake server; empty: none; else an absolute address
        QTest::addColumn<bool>("coverTaken");
        QTest::addColumn<bool>("filled");
        QTest::newRow("no cover") << "" << false << true;
        QTest::newRow("jpeg") << "/cover.jpg" << true << true;
        QTest::newRow("html page") << "/page.html" << false << false;
        // The server answers 404 but sends a real JPEG as the body, so only the status can be the
        // reason for the refusal.
        QTest::newRow("error status") << "/missing.jpg" << false << false;
        QTest::newRow("too large") << "/huge.jpg" << false << false;
        // This address does not begin with a slash, so the test passes it on as it is and does not
        // point it at the fake server. A result must not be able to make the editor read a local
        // file.
        QTest::newRow("file address") << "file:///etc/hosts" << false << false;
    }
    void fill()
    {
        QFETCH(QString, coverPath);
        QFETCH(bool, coverTaken);
        QFETCH(bool, filled);
        fakes::HttpServer server;
        const QByteArray jpeg = imageBytes("JPEG");
        server.handler = [&jpeg](const fakes::HttpRequest &request) {
            fakes::HttpResponse response;
            if (request.path == "/cover.jpg") {
                response.body = jpeg;
                response.contentType = "image/jpeg";
            } else if (request.path == "/huge.jpg") {
                // A valid JPEG with the right content type, padded with 17 MiB of zeros. That is
                // over the limit of the picture rules, so nothing but the size speaks against it.
                response.body = jpeg + QByteArray(17 * 1024 * 1024, '\0');
                response.contentType = "image/jpeg";
            } else if (request.path == "/missing.jpg") {
                response.status = 404;
                response.body = jpeg;
            } else {
                response.body = "<html><body>error</body></html>";
                response.contentType = "text/html";
            }
            return response;
        };
        const QString path = copy(QStringLiteral("tone.wav"));
        auto editor = openEditor(path);
        QSignalSpy errors(editor.get(), &TagEditorNotifier::errorOccurred);
        const std::optional<tags::CoverData> before = editor->currentCover();
        TrackSearchResult result;
        result.title = QStringLiteral("Filled title");
        result.genre = QString(); // empty: the genre stays
        // The album is the text already shown, so it adds no change of its own. With a missing
        // ALBUM row, indexOf() gives -1 and value() then yields an empty row instead of reading
        // out of range.
        result.album = editor->properties()->rows().value(editor->properties()->indexOf(QStringLiteral("ALBUM"))).text;
        // Text from a web service must arrive as it was sent, with its angle brackets, and must
        // not be read as markup.
        result.comment = QStringLiteral("<b>not markup</b>");
        if (!coverPath.isEmpty())
            result.cover = coverPath.startsWith(u'/') ? server.url(coverPath).toString() : coverPath;
        const QString genre = textOf(*editor, QStringLiteral("GENRE"));
        testsupport::waitFor(editor->fillTask(result));
        QVERIFY(!editor->busy() && !editor->loading());
        // Holds for the failed rows as well: an empty text in the result never clears what the
        // editor shows.
        QCOMPARE(textOf(*editor, QStringLiteral("GENRE")), genre);
        if (filled) {
            QCOMPARE(errors.size(), 0);
            QCOMPARE(textOf(*editor, QStringLiteral("TITLE")), QStringLiteral("Filled title"));
            QCOMPARE(textOf(*editor, QStringLiteral("COMMENT")), QStringLiteral("<b>not markup</b>"));
            QVERIFY(editor->propertiesChanged());
        } else {
            // A fill is all or nothing. When the picture is refused the texts are not taken
            // either, so the title is still the fixture's and the properties are unchanged.
            QCOMPARE(errors.size(), 1);
            QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_ERROR_FILL);
            QCOMPARE(textOf(*editor, QStringLiteral("TITLE")), QStringLiteral("Tone wav"));
            QVERIFY(!editor->propertiesChanged());
        }
        if (coverTaken) {
            QCOMPARE(editor->currentCover()->data, jpeg);
            QCOMPARE(editor->currentCover()->mimeType, QStringLiteral("image/jpeg"));
        } else {
            QCOMPARE(editor->currentCover(), before);
        }
        // The two flags are independent: the row without a cover changes the properties and leaves
        // this one clear.
        QCOMPARE(editor->coverChanged(), coverTaken);
    }

    // A result that changes nothing leaves the flags clear.
    void fillWithTheSameTexts()
    {
        auto editor = openEditor(copy(QStringLiteral("tone.ogg")));
        TrackSearchResult result;
        // The result repeats what is on screen, so the fill does write texts, but to the same
        // values. The flags must come from comparing with the file, not from the fill having run.
        result.title = textOf(*editor, QStringLiteral("TITLE"));
        result.album = textOf(*editor, QStringLiteral("ALBUM"));
        testsupport::waitFor(editor->fillTask(result));
        QVERIFY(!editor->propertiesChanged());
        QVERIFY(!editor->coverChanged());
    }

    // Results of a search that are on screen when a found track's tags are
    // saved show the new names: the search screen's sections and the page
    // of every match of one kind.
    void searchResultsFollowASave_data()
    {
        QTest::addColumn<QChar>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("query");
        // 0 albums, 3 tracks.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showAll");
        // In these rows the new name still contains the query's word apart from case, as "Tone
        // retitled" does for "tone". The edited item goes on matching and should stay in the
        // results.
        QTest::newRow("title, search screen") << QChar(u'B') << "TITLE" << "Tone retitled" << "tone" << 3 << false;
        QTest::newRow("album, search screen") << QChar(u'C') << "ALBUM" << "Fixture Renamed" << "fixture" << 0 << false;
        QTest::newRow("title, every match") << QChar(u'E') << "TITLE" << "Tone renamed" << "tone" << 3 << true;
    }
    void searchResultsFollowASave()
    {
        QFETCH(QChar, file);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, query);
        QFETCH(int, kind);
        QFETCH(bool, showAll);
        const QString path = m_env.files.value(file);
        ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
        const std::optional<medialibrary::Track> before = library.lookupTrack({path});
        QVERIFY(before);
        const QString old = key == u"TITLE" ? before->title() : before->album();
        // If the old and new names were equal, the checks below would pass without the results
        // having been updated.
        QVERIFY(old != value);

        SearchResultsModel results;
        SearchItemsSource page;
        SearchItemsPathExtra extra;
        const QAbstractListModel *model = nullptr;
        if (showAll) {
            results.setQuery(query);
            // A search delivers its results later, so the test waits for the first tracks before
            // it asks for the full list behind the page.
            QTRY_VERIFY(results.tracks()->count() > 0);
            extra.query = query;
            extra.items = testsupport::waitFor(results.allItems(kind));
            page.setExtra(&extra);
            model = page.items();
        } else {
            results.setQuery(query);
            // The two branches give pointers to different model classes. The cast gives the
            // conditional expression one common type.
            model = kind == 0 ? static_cast<const QAbstractListModel *>(results.albums()) : results.tracks();
        }
        QVERIFY(model);
        // Album rows and track rows show their names under different roles, so the role has to
        // follow the kind.
        const int role = kind == 0 ? int(LibraryItemsModel::NameRole) : int(TracksModel::TitleRole);
        // The old name must be on screen before the edit starts. A search that finished after the
        // save would bring the new name by itself and prove nothing about following it.
        QTRY_VERIFY2(column(model, role).contains(old), qPrintable(column(model, role).join(u',')));

        auto editor = openEditor(path);
        editor->setText(key, value);
        testsupport::waitFor(editor->saveTask());
        QVERIFY(!editor->propertiesChanged());
        // The file holds it, as another reader sees it.
        if (!QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QCOMPARE(probedTag(path, key.toLower()), value);

        // The results show the new name without the search being run again.
        QTRY_VERIFY2(column(model, role).contains(value), qPrintable(column(model, role).join(u',')));
        // A track has one title, so the old one must be gone. An album name is not checked this
        // way, as other tracks may still belong to the old album.
        if (kind == 3)
            QVERIFY(!column(model, role).contains(old));
        QCOMPARE(results.query(), query);
        // The page must still show the same model object, which means that its rows were updated
        // in place and not swapped for a new list.
        if (showAll)
            QCOMPARE(page.items(), model);
    }

    // An unreadable file: a message, and the editor stays on its indicator.
    void notAnAudioFile()
    {
        const QString path = writeFile(m_dir.filePath(QStringLiteral("fake.mp3")), "not audio at all");
        // The editor is made by hand here and not through openEditor(), because the spy has to be
        // connected before setResource() to catch an error of the opening.
        TagEditorNotifier editor;
        QSignalSpy errors(&editor, &TagEditorNotifier::errorOccurred);
        editor.setResource(path);
        testsupport::waitFor(editor.opened());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), Localization::instance().TAG_EDITOR_ERROR_UNKNOWN_AUDIO_FILE);
        // The editor stays in its loading state, in which just the progress indicator shows, so
        // there is nothing on screen to edit.
        QVERIFY(editor.loading());
        // An edit and a save on an editor that never opened its file must do nothing: no second
        // message appears.
        editor.setText(QStringLiteral("TITLE"), QStringLiteral("x"));
        testsupport::waitFor(editor.saveTask());
        QCOMPARE(errors.size(), 1);
    }
};

// The test class is declared in a .cpp file and has Q_OBJECT, so the generated moc code has to be
// included below for its slots to be found.
QTEST_MAIN(TagEditorTest)
#include "tst_tag_editor.moc"
