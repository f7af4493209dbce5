// The tag editor page in a real window under the program's Material style,
// over the fixture library and a real tag helper: leaving with and without
// unsaved edits, leaving after a save, the banner of a file without tags,
// the save button's states and the add-property flow. With the argument
// "screenshots" (under Xvfb) it saves pictures, light and dark.
#include "app/core/media_player/tests/media_player_test_support.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_navigation.h"
#include "app/ui/router/router.h"
#include "app/ui/tag_editor/tag_editor_notifier.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/tests/test_helpers.h"
#include "tags/tag_writer.h"
#include "tags/tests/tag_test_support.h"
#include "testing/library_covers.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QFileInfo>
#include <QQuickView>
#include <QScopeGuard>
#include <QTimer>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Sonarell_TagEditorPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_MediaPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_UtilsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)
Q_IMPORT_QML_PLUGIN(Sonarell_LocalizationPlugin)

using namespace mediaplayertest;

namespace {

// Answers dialogs on the next turn of the event loop: confirmations with
// `confirm`, selections with `select`.
class FakePresenter : public DialogPresenter
{
public:
    QStringList kinds;
    QList<QVariantMap> arguments;
    bool confirm = true;
    int select = 0;
    void open(int id, const QString &kind, const QVariantMap &given) override
    {
        kinds << kind;
        arguments << given;
        QVariant result;
        if (kind == u"confirmation")
            result = confirm;
        else if (kind == u"selection")
            result = select;
        QTimer::singleShot(0, &Dialogs::instance(), [id, result] { Dialogs::instance().finish(id, result); });
    }
    bool closeTop() override { return false; }
};

} // namespace

class TagEditorScreenTest : public QObject
{
    Q_OBJECT

    Environment m_env;
    QTemporaryDir m_dir;
    QQuickView m_view;
    FakePresenter m_presenter;
    std::vector<std::unique_ptr<Theme>> m_themes;
    int m_copies = 0;
    QUrl m_page;

    QString copy(const QString &name)
    {
        const QString target = m_dir.filePath(QStringLiteral("%1-%2").arg(++m_copies).arg(name));
        return QFile::copy(testsupport::fixture(name), target) ? target : QString();
    }

    QQuickItem *screen() const { return m_view.rootObject(); }
    TagEditorNotifier *editor() const
    {
        return qobject_cast<TagEditorNotifier *>(screen()->property("notifier").value<QObject *>());
    }
    RoutePopGuard *guard() const
    {
        auto *page = qobject_cast<RoutePage *>(screen()->property("page").value<QObject *>());
        return page ? page->popGuard() : nullptr;
    }
    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (item->objectName() == name)
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    QQuickItem *find(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(screen(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collect(screen(), name, found);
        return found;
    }

    // Opens the editor of path over the tracks tab (and, with an album,
    // over the album's page), as the track menu does.
    void open(const QString &path, bool overAlbum = false)
    {
        Router &router = Router::instance();
        // Each visit has a page of its own, as the root navigator builds it.
        m_view.setSource(QUrl());
        router.go(QStringLiteral("/media-library/tracks"));
        if (overAlbum) {
            const medialibrary::Album album = ApplicationMediaLibrary::instance().albums().first();
            testsupport::waitFor(LibraryNavigation::navigateToAlbum(ApplicationMediaLibrary::instance(),
                                                                    {album.album(), album.albumArtist(), album.year()}));
        }
        QVERIFY(router.push(QStringLiteral("/tag-editor?resource=") + QString::fromLatin1(QUrl::toPercentEncoding(path))));
        m_view.setInitialProperties({{QStringLiteral("page"), QVariant::fromValue(router.rootPages().constLast())}});
        m_view.setSource(m_page);
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        QVERIFY(editor());
        QTRY_VERIFY(editor()->resource() == path && !editor()->loading());
    }

    void useTheme(bool dark, int variant = 0)
    {
        ThemeBuildContext context;
        AnimationDuration durations;
        ThemeData data = createM2Theme(QColor::fromRgba(0xFF651FFF), context, dark ? ThemeMode::dark : ThemeMode::light,
                                       durations);
        data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(variant)};
        data.extensions.materialStandard = MaterialStandard{2};
        auto theme = std::make_unique<Theme>(std::move(data));
        Layouts::instance().setTheme(theme.get());
        m_themes.push_back(std::move(theme));
    }

private slots:
    void initTestCase()
    {
        m_env.setUp();
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_env.dir.filePath(QStringLiteral("data"))));
        testsupport::waitFor(Localization::instance().set(Localization::fallbackLanguage()));
        Dialogs::instance().setPresenter(&m_presenter);
        testsupport::useLibraryCovers(m_view.engine());
        useTheme(false);

        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        QFile file(m_env.dir.filePath(QStringLiteral("Page.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Sonarell.TagEditor\nTagEditorScreen {}\n");
        file.close();
        m_page = QUrl::fromLocalFile(file.fileName());
        m_view.setSource(m_page);
        QVERIFY2(m_view.status() == QQuickView::Ready,
                 qPrintable(m_view.errors().isEmpty() ? QString() : m_view.errors().first().toString()));
        m_view.resize(1280, 800);
        m_view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_view));
    }

    void init()
    {
        m_presenter.kinds.clear();
        m_presenter.arguments.clear();
        m_presenter.confirm = true;
    }

    // "Set cover" opens the file picker in the track's own folder.
    void coverPickerOpensInTheTracksFolder()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        open(path);
        editor()->pickCover();
        QTRY_COMPARE(m_presenter.kinds.count(QStringLiteral("file")), 1);
        const QVariantMap given = m_presenter.arguments.at(m_presenter.kinds.indexOf(QStringLiteral("file")));
        QCOMPARE(given.value(QStringLiteral("folder")).toUrl(), QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
        QTRY_VERIFY(!editor()->busy());
    }

    // Leaving with an edited text asks "Leave without saving them?": yes
    // leaves (the edit is dropped), no stays. Without edits it leaves at once.
    void leaveGuard_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("left");
        QTest::newRow("no edits") << false << false << true;
        QTest::newRow("edited, yes") << true << true << true;
        QTest::newRow("edited, no") << true << false << false;
    }
    void leaveGuard()
    {
        QFETCH(bool, edit);
        QFETCH(bool, answer);
        QFETCH(bool, left);
        const QString path = copy(QStringLiteral("tone.flac"));
        open(path);
        if (edit)
            editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Unsaved"));
        m_presenter.confirm = answer;
        Router &router = Router::instance();
        router.pop(); // the back button, the mouse back button and Escape
        QTRY_COMPARE(m_presenter.kinds.count(QStringLiteral("confirmation")), edit ? 1 : 0);
        if (left) {
            QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        } else {
            // The page has taken the answer.
            QTRY_VERIFY(guard() && !guard()->pending());
            QCOMPARE(router.snapshot().path, QStringLiteral("/tag-editor"));
            // Asked again on the next attempt.
            m_presenter.confirm = true;
            router.pop();
            QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        }
        tags::TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")), QStringList{"Tone flac"});
    }

    // A back pressed again the moment "no" is given, before the page has
    // taken the answer, is not lost: it asks again.
    void backRightAfterTheAnswerAsksAgain()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        open(path);
        editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Unsaved"));
        m_presenter.confirm = false;
        Router &router = Router::instance();
        int backs = 0;
        const QMetaObject::Connection again = connect(&Dialogs::instance(), &Dialogs::closed, this, [&] {
            if (backs++ == 0) {
                m_presenter.confirm = true;
                router.pop();
            }
        });
        const auto unhook = qScopeGuard([again] { QObject::disconnect(again); });
        router.pop();
        QTRY_COMPARE(m_presenter.kinds.count(QStringLiteral("confirmation")), 2);
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QCOMPARE(backs, 2);
        tags::TagWriter reader(path);
        QCOMPARE(testsupport::waitFor(reader.getProperties()).value(QStringLiteral("TITLE")), QStringList{"Tone flac"});
    }

    // After a save, leaving closes the pages built from the old tags too.
    void leavingAfterASaveReturnsToTheLibrary()
    {
        const QString path = copy(QStringLiteral("tone.mp3"));
        open(path, true);
        Router &router = Router::instance();
        QCOMPARE(router.stack().size(), 3);
        editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Saved title"));
        QQuickItem *save = find(QStringLiteral("saveButton"));
        QVERIFY(save && save->isVisible());
        QMetaObject::invokeMethod(save, "clicked");
        QTRY_VERIFY(editor()->saved() && !editor()->loading());
        QVERIFY(!save->isVisible());
        router.pop();
        QTRY_COMPARE(router.location(), QStringLiteral("/media-library/tracks"));
        QCOMPARE(router.stack().size(), 1);
        QCOMPARE(m_presenter.kinds.count(QStringLiteral("confirmation")), 0);
    }

    // While a save runs nothing leaves; the page goes once asked again.
    void noLeavingWhileSaving()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("slow.flac"));
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("tone.flac")), path));
        open(path);
        editor()->setText(QStringLiteral("LYRICS"), QString(200000, u'y'));
        editor()->save();
        QVERIFY(editor()->saving());
        Router::instance().pop();
        QCOMPARE(Router::instance().snapshot().path, QStringLiteral("/tag-editor"));
        QTRY_VERIFY(!editor()->saving());
        QCOMPARE(m_presenter.kinds.count(QStringLiteral("confirmation")), 0);
        Router::instance().pop();
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/media-library/tracks"));
    }

    // The save button shows only with a change and while nothing runs.
    void saveButtonStates()
    {
        open(copy(QStringLiteral("tone.ogg")));
        QQuickItem *save = find(QStringLiteral("saveButton"));
        QVERIFY(save);
        QVERIFY(!save->isVisible());
        editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Changed"));
        QVERIFY(save->isVisible());
        editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Tone ogg"));
        QVERIFY(!save->isVisible());
        QVERIFY(find(QStringLiteral("fillChip"))->isVisible());
    }

    // A file without tags: the banner, the separators row and the add
    // button; picking a key that is there adds nothing and still scrolls.
    void noTagsAndAddProperty()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        {
            tags::TagWriter writer(path);
            const tags::PropertyMap properties = testsupport::waitFor(writer.getProperties());
            for (auto it = properties.cbegin(); it != properties.cend(); ++it)
                testsupport::waitFor(writer.removeProperty(it.key()));
            testsupport::waitFor(writer.save());
        }
        open(path);
        QTRY_VERIFY(find(QStringLiteral("tagEditorNoTagsBanner")) && find(QStringLiteral("tagEditorNoTagsBanner"))->isVisible());
        QVERIFY(find(QStringLiteral("separatorsInfo"))->isVisible());
        QQuickItem *add = find(QStringLiteral("addPropertyButton"));
        QVERIFY(add && add->isVisible());
        m_presenter.select = 1; // ARTIST
        QMetaObject::invokeMethod(add, "clicked");
        QTRY_VERIFY(editor()->hasProperty(QStringLiteral("ARTIST")));
        QVERIFY(!find(QStringLiteral("tagEditorNoTagsBanner"))->isVisible());
        QVERIFY(!editor()->propertiesChanged());
        QMetaObject::invokeMethod(add, "clicked");
        QTRY_COMPARE(m_presenter.kinds.count(QStringLiteral("selection")), 2);
        QCOMPARE(editor()->properties()->count(), 1);
        QObject *content = screen()->property("content").value<QObject *>();
        QQuickItem *flick = content->property("flickable").value<QQuickItem *>();
        QTRY_COMPARE(flick->property("contentY").toReal(),
                     std::max(flick->property("originY").toReal(),
                              flick->property("originY").toReal() + flick->property("contentHeight").toReal()
                                  - flick->height()));
    }

    // On a phone-wide page the separators hint keeps to one line inside the
    // properties column and ends in an ellipsis.
    void separatorsHintFitsOnOneLine()
    {
        useTheme(false, 2);
        m_view.resize(360, 640);
        const auto restore = qScopeGuard([this] {
            useTheme(false);
            m_view.resize(1280, 800);
        });
        const QString path = copy(QStringLiteral("tone.flac"));
        open(path);
        QQuickItem *column = nullptr;
        QTRY_VERIFY((column = find(QStringLiteral("propertiesColumn"))) != nullptr);
        // The hint's text: the row's label.
        QQuickItem *row = find(QStringLiteral("separatorsInfo"));
        QVERIFY(row && row->isVisible());
        QQuickItem *text = nullptr;
        for (QQuickItem *child : row->childItems()) {
            if (child->inherits("QQuickLabel"))
                text = child;
        }
        QVERIFY(text && text->isVisible());
        QTRY_COMPARE(column->width(), 360.0);
        const QRectF shown = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
        const qreal inner = column->mapToScene(QPointF(column->width() - 16, 0)).x();
        QVERIFY2(shown.right() <= inner + 0.5, qPrintable(QStringLiteral("the hint ends at %1, the column at %2")
                                                               .arg(shown.right()).arg(inner)));
        QCOMPARE(text->property("lineCount").toInt(), 1);
        QVERIFY(text->property("truncated").toBool());
    }

    // Tags are plain text in the fields.
    void markupShownLiterally()
    {
        const QString path = copy(QStringLiteral("tone.wav"));
        {
            tags::TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {QStringLiteral("<b>x</b>")}));
            testsupport::waitFor(writer.save());
        }
        open(path);
        QList<QQuickItem *> fields = findAll(QStringLiteral("field"));
        bool found = false;
        for (QQuickItem *field : fields)
            found = found || field->property("text").toString() == QStringLiteral("<b>x</b>");
        QVERIFY(found);
    }

    // A value of several lines shows its lines from the first, in a box
    // taller than a one-line field; typing into it edits the value.
    void multiLineValueShowsItsLines()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        const QString comment = QStringLiteral("First line\nSecond line\nThird line");
        {
            tags::TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("COMMENT"), {comment}));
            testsupport::waitFor(writer.save());
        }
        open(path);
        QQuickItem *lines = nullptr;
        QQuickItem *single = nullptr;
        for (QQuickItem *field : findAll(QStringLiteral("field"))) {
            const QString text = field->property("text").toString();
            if (text == comment)
                lines = field;
            else if (!text.contains(u'\n') && !text.isEmpty())
                single = field;
        }
        QVERIFY(lines);
        QVERIFY(single);
        QCOMPARE(lines->property("lineCount").toInt(), 3);
        QVERIFY2(lines->height() > 1.5 * single->height(),
                 qPrintable(QStringLiteral("%1 against %2").arg(lines->height()).arg(single->height())));
        QCOMPARE(lines->property("cursorPosition").toInt(), 0);
        QVERIFY(!editor()->propertiesChanged());
        lines->forceActiveFocus();
        QTest::keyClick(&m_view, Qt::Key_X);
        QTRY_VERIFY(editor()->propertiesChanged());
    }

    // A value longer than a text field's usual limit is shown whole, and
    // typing into it keeps it whole: the save writes every character.
    void longValueIsKeptWhole()
    {
        const QString path = copy(QStringLiteral("tone.flac"));
        const QString title(100000, u't');
        {
            tags::TagWriter writer(path);
            testsupport::waitFor(writer.setProperty(QStringLiteral("TITLE"), {title}));
            testsupport::waitFor(writer.save());
        }
        open(path);
        QQuickItem *titleField = nullptr;
        for (QQuickItem *field : findAll(QStringLiteral("field"))) {
            if (field->property("text").toString().startsWith(QLatin1String("ttt")))
                titleField = field;
        }
        QVERIFY(titleField);
        QCOMPARE(titleField->property("text").toString().size(), title.size());
        titleField->forceActiveFocus();
        QMetaObject::invokeMethod(titleField, "end");
        QTest::keyClick(&m_view, Qt::Key_X);
        QCOMPARE(titleField->property("text").toString().size(), title.size() + 1);
    }

    // A file whose tags a save would lose (frames hidden after an empty
    // one): the editor says at once that they cannot be edited and why,
    // not that the file has no tags; nothing to add or remove.
    QString hiddenTagsFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("%1-hidden.mp3").arg(++m_copies));
        const QByteArray mp3 = tagtest::readAll(testsupport::fixture(QStringLiteral("tone.mp3")));
        return tagtest::writeAll(path, tagtest::odd::withFrames(mp3, 0, {tagtest::odd::frame23("TENC", {})})) ? path
                                                                                                              : QString();
    }
    void fileWhoseTagsCannotBeEdited()
    {
        const QString path = hiddenTagsFile();
        QVERIFY(!path.isEmpty());
        open(path);
        QTRY_VERIFY(find(QStringLiteral("tagEditorLockedBanner")) && find(QStringLiteral("tagEditorLockedBanner"))->isVisible());
        QQuickItem *locked = find(QStringLiteral("tagEditorLockedBanner"));
        QCOMPARE(locked->property("title").toString(), Localization::instance().TAG_EDITOR_LOCKED_TITLE);
        QCOMPARE(locked->property("subtitle").toString(), Localization::instance().TAG_EDITOR_LOCKED_UNREAD_TAGS);
        QVERIFY2(locked->property("detail").toString().contains(u"after an empty TENC frame"),
                 qPrintable(locked->property("detail").toString()));
        for (QQuickItem *banner : findAll(QStringLiteral("tagEditorNoTagsBanner")))
            QVERIFY(!banner->isVisible());
        QVERIFY(!find(QStringLiteral("addPropertyButton"))->isVisible());
        QVERIFY(!find(QStringLiteral("fillChip"))->isEnabled());
        // A file whose tags can be edited shows no such banner.
        open(copy(QStringLiteral("tone.mp3")));
        QTRY_VERIFY(find(QStringLiteral("addPropertyButton")) && find(QStringLiteral("addPropertyButton"))->isVisible());
        QVERIFY(!find(QStringLiteral("tagEditorLockedBanner"))->isVisible());
    }

    // Pictures of the editor under Xvfb, light and dark, and of a file
    // whose tags cannot be edited.
    void screenshots()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("pictures are taken under Xvfb");
        const QString path = copy(QStringLiteral("tone.mp3"));
        for (const bool dark : {false, true}) {
            useTheme(dark);
            open(path);
            editor()->setText(QStringLiteral("TITLE"), QStringLiteral("Edited title"));
            QTest::qWait(400);
            const QImage picture = m_view.grabWindow();
            const QString name = QStringLiteral("%1/tag_editor_%2.png")
                                     .arg(qEnvironmentVariable("SONARELL_BINARY_DIR"), dark ? "dark" : "light");
            QVERIFY(picture.save(name));
            Router::instance().go(QStringLiteral("/media-library/tracks"));
        }
        useTheme(false);
        open(hiddenTagsFile());
        QTRY_VERIFY(find(QStringLiteral("tagEditorLockedBanner")) && find(QStringLiteral("tagEditorLockedBanner"))->isVisible());
        QTest::qWait(400);
        QVERIFY(m_view.grabWindow().save(
            QStringLiteral("%1/tag_editor_locked.png").arg(qEnvironmentVariable("SONARELL_BINARY_DIR"))));
        Router::instance().go(QStringLiteral("/media-library/tracks"));
    }
};

int main(int argc, char **argv)
{
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    TagEditorScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tag_editor_screen.moc"
