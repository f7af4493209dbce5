// The folder browser's model without views: navigation and history, the
// order of a listing, the hidden-file rule, unreadable folders, the
// process-wide hooks across two browsers, and listings that end after the
// user has moved on — over real folders in a temporary directory.

#include "layouts/src/widgets/file_explorer/file_explorer_hooks.h"
#include "layouts/src/widgets/file_explorer/file_explorer_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Upper limit in milliseconds for the polling waits, not a delay: they go on as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 20000;

// Makes the missing parent folders, then an empty file; one that exists is cut to nothing. A
// failed QVERIFY marks the test as failed but returns from this helper only, so the caller runs
// on.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A source that keeps every entry and takes sort values from a table.
class TableSource : public FileExplorerSource
{
public:
    QHash<QString, QVariant> values;
    FileExplorerFilter filter() const override
    {
        FileExplorerFilter f;
        const auto table = values;
        f.sortValue = [table](const QString &path) { return table.value(file_explorer::baseName(path)); };
        return f;
    }
};

// Keeps the order of the paths, so one comparison checks both which entries a listing has and how
// they are sorted.
QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out << file_explorer::baseName(path);
    return out;
}

// Lists through the file system, except that while armed a listing of
// `gated` waits until released.
struct GatedLister
{
    // Compared as a whole string with the directory asked for, so it must be the full path in the
    // form the model uses.
    QString gated;
    // Starts without permits, so the first armed listing blocks. It is shared with the lister's
    // copies: they see the same state as the test and keep it alive if a listing outlasts this
    // struct.
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    // How many listings have reached the gate so far; it is not lowered when they pass, so a test
    // waits for the value 1 once.
    std::shared_ptr<QAtomicInt> waiting = std::make_shared<QAtomicInt>(0);
    // On from the start. A test that needs the gated folder listed normally first sets it to 0 and
    // arms it later.
    std::shared_ptr<QAtomicInt> armed = std::make_shared<QAtomicInt>(1);

    file_explorer::Lister lister() const
    {
        // The path is copied, so it has to be set before lister() is called; the shared counters
        // and the gate can still be changed afterwards. The wait blocks the calling thread, so the
        // listing must run on another thread than the test that releases it.
        return [gated = gated, gate = gate, waiting = waiting, armed = armed](const QString &directory) {
            if (directory == gated && armed->loadRelaxed()) {
                // Counted before blocking: once the test reads 1, the listing has started but has
                // not read the folder yet.
                waiting->fetchAndAddOrdered(1);
                gate->acquire();
            }
            // Read after the wait, so a gated listing shows the folder as it is on release, not as
            // it was when asked for.
            return file_explorer::listDirectory(directory);
        };
    }
};

} // namespace

// The tests share one folder tree, built once in initTestCase(). Some compare whole listings of
// it, so a test that adds a file removes it again at its end.
class FileExplorerModelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The "Music" folder inside the temporary directory, empty until initTestCase() has run;
    // path() builds on it.
    QString m_root;

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    // Runs the event loop while polling, so results from a listing can arrive. It returns at once
    // if the model is not loading, so it belongs directly after the move that starts a listing.
    static void waitListed(FileExplorerModel &model)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), kWait);
    }

    // Follows a script of moves: "in:NAME" enters a folder of the listing,
    // "up:N", "back", "forward"; each move waits for the listing.
    static void run(FileExplorerModel &model, const QStringList &script)
    {
        for (const QString &step : script) {
            // Everything after the first colon: "A" for "in:A", and an empty text for "back".
            const QString argument = step.section(QLatin1Char(':'), 1);
            if (step.startsWith(QLatin1String("in:"))) {
                QString target;
                // Looks the name up in the current listing rather than building a path, so a
                // script can enter only folders the model really shows.
                for (const QString &directory : model.directories()) {
                    if (file_explorer::baseName(directory) == argument)
                        target = directory;
                }
                // Leaves the script at a folder that is not listed; the steps after it would start
                // from the wrong place.
                QVERIFY2(!target.isEmpty(), qPrintable(step));
                model.navigateToPath(target);
            } else if (step.startsWith(QLatin1String("up:"))) {
                model.navigateUp(argument.toInt());
            } else if (step == QLatin1String("back")) {
                model.historyNavigateBack();
            } else if (step == QLatin1String("forward")) {
                model.historyNavigateForward();
            }
            // Without this wait the next "in:" would search the listing of the folder just left.
            waitListed(model);
        }
    }

    // One line per history entry, its segment labels joined by slashes: with the root label "."
    // the folder A below Music reads "./Music/A".
    static QStringList historyText(const FileExplorerModel &model)
    {
        QStringList out;
        for (const auto &entry : model.history()) {
            QStringList labels;
            for (const auto &segment : entry)
                labels << segment.label;
            out << labels.join(QLatin1Char('/'));
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("Music"));
        touch(path(QStringLiteral("A/B/one.flac")));
        touch(path(QStringLiteral("A/C/two.flac")));
        touch(path(QStringLiteral("A/a.flac")));
        touch(path(QStringLiteral("A/.hidden.flac")));
        QVERIFY(QDir().mkpath(path(QStringLiteral("A/.cache"))));
        // The first argument is what the link names, the second the link itself: a link to a
        // folder, expected among the directories.
        QVERIFY(QFile::link(path(QStringLiteral("A/B")), path(QStringLiteral("A/link-to-B"))));
        // "A/gone" is not created, so this link leads nowhere and must be missing from the
        // listings, hidden files shown or not.
        QVERIFY(QFile::link(path(QStringLiteral("A/gone")), path(QStringLiteral("A/broken"))));
        // Beside Music, not below it, so it can serve as a second root with a hidden name.
        touch(m_dir.filePath(QStringLiteral(".dotted/visible.flac")));
        touch(m_dir.filePath(QStringLiteral(".dotted/.invisible.flac")));
    }

    void history_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("forwardMoves");
        QTest::newRow("enter twice") << QStringList{"in:Music", "in:A"} << QStringList{".", "./Music", "./Music/A"} << 2 << false;
        // Entering B gives four entries at index 3, back moves to index 2, and entering C replaces
        // the entry of B: again four entries at index 3.
        QTest::newRow("back, then a new folder drops the forward part")
            << QStringList{"in:Music", "in:A", "in:B", "back", "in:C"}
            << QStringList{".", "./Music", "./Music/A", "./Music/A/C"} << 3 << false;
        QTest::newRow("back, then the same folder again")
            << QStringList{"in:Music", "in:A", "in:B", "back", "in:B"}
            << QStringList{".", "./Music", "./Music/A", "./Music/A/B"} << 3 << false;
        // Back moves the index from 2 to 0 and removes no entry, so a step forward is still
        // possible.
        QTest::newRow("back twice keeps the forward part")
            << QStringList{"in:Music", "in:A", "back", "back"} << QStringList{".", "./Music", "./Music/A"} << 0 << true;
        // Going up from A appends a second "./Music" at index 3 instead of stepping back to the
        // one at index 1.
        QTest::newRow("up is a new location") << QStringList{"in:Music", "in:A", "up:1"}
                                              << QStringList{".", "./Music", "./Music/A", "./Music"} << 3 << false;
        QTest::newRow("up by 0 changes nothing") << QStringList{"in:Music", "up:0"} << QStringList{".", "./Music"} << 1 << false;
    }
    void history()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, history);
        QFETCH(int, index);
        QFETCH(bool, forwardMoves);
        FileExplorerModel model;
        model.setRootLabel(QStringLiteral("."));
        model.setRootDirectories({m_root});
        run(model, script);
        QCOMPARE(historyText(model), history);
        QCOMPARE(model.historyIndex(), qsizetype(index));
        // Checked last, because a step that succeeds moves the index compared above.
        QCOMPARE(model.historyNavigateForward(), forwardMoves);
    }

    // Going up past the root asks the page to go, and the location stays.
    void upPastTheRootRequestsBack()
    {
        FileExplorerModel model;
        model.setRootDirectories({m_root});
        run(model, {QStringLiteral("in:Music")});
        QSignalSpy back(&model, &FileExplorerModel::backRequested);
        // Music is one level below the list of roots, so two levels up lead past it. The signal
        // must have been sent by the time the call returns, as nothing waits in between.
        model.navigateUp(2);
        QCOMPARE(back.size(), 1);
        QCOMPARE(model.directory(), m_root);
        // The direction is reported as backwards although the directory has not changed.
        QVERIFY(model.reverse());
    }

    // History steps do nothing while the browser's page is covered.
    void historyNeedsTheShownPage()
    {
        FileExplorerModel model;
        model.setRootDirectories({m_root});
        run(model, {QStringLiteral("in:Music")});
        model.setActive(false);
        QVERIFY(!model.historyNavigateBack());
        QCOMPARE(model.directory(), m_root);
        model.setActive(true);
        QVERIFY(model.historyNavigateBack());
        // An empty directory stands for the list of roots, the place above each root folder.
        QCOMPARE(model.directory(), QString());
    }

    void order_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("files");
        // By value: c has 0, b has 1, and A has none, which puts it last. Descending is the exact
        // reverse, so the file without a value comes first there.
        QTest::newRow("ascending") << true << QStringList{"c.mp3", "b.mp3", "A.mp3"};
        QTest::newRow("descending") << false << QStringList{"A.mp3", "b.mp3", "c.mp3"};
    }
    void order()
    {
        QFETCH(bool, ascending);
        QFETCH(QStringList, files);
        file_explorer::RawListing raw;
        // Given in neither of the expected orders, so entries passed through unsorted would fail
        // both rows.
        for (const char *name : {"b.mp3", "A.mp3", "c.mp3"})
            raw.entries.append({QStringLiteral("/m/") + QLatin1String(name), false});
        for (const char *name : {"beta", "Alpha", "gamma"})
            raw.entries.append({QStringLiteral("/m/") + QLatin1String(name), true});
        FileExplorerFilter filter;
        filter.sortValue = [](const QString &path) -> QVariant {
            if (path.endsWith(QLatin1String("b.mp3")))
                return 1;
            if (path.endsWith(QLatin1String("c.mp3")))
                return 0;
            // An invalid QVariant means that the file has no sort value.
            return {};
        };
        const FileExplorerListing listing = file_explorer::order(raw, filter, false, ascending);
        QCOMPARE(names(listing.files), files);
        // The same in both rows: the direction turns the files round, while folders stay in
        // ascending name order with letter case ignored.
        QCOMPARE(names(listing.directories), (QStringList{"Alpha", "beta", "gamma"}));
    }

    // Titles compare as the tracks tab does: letter case does not split them.
    void textValuesIgnoreCase()
    {
        file_explorer::RawListing raw;
        raw.entries = {{QStringLiteral("/m/1.mp3"), false}, {QStringLiteral("/m/2.mp3"), false}, {QStringLiteral("/m/3.mp3"), false}};
        FileExplorerFilter filter;
        filter.sortValue = [](const QString &path) -> QVariant {
            static const QHash<QString, QString> titles{
                {QStringLiteral("1.mp3"), QStringLiteral("Zebra")}, {QStringLiteral("2.mp3"), QStringLiteral("apple")},
                {QStringLiteral("3.mp3"), QStringLiteral("Banana")}};
            return titles.value(file_explorer::baseName(path));
        };
        // Apple, Banana, Zebra. A comparison by character code would put capitals first and give
        // 3, 1, 2.
        QCOMPARE(names(file_explorer::order(raw, filter, false, true).files), (QStringList{"2.mp3", "3.mp3", "1.mp3"}));
    }

    // Real listing: links count as what they name, broken ones go, hidden
    // entries only on request; a root folder whose name begins with "." is
    // listed all the same.
    void listingOfAFolder_data()
    {
        QTest::addColumn<bool>("showHidden");
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("hidden off") << false << QStringList{"B", "C", "link-to-B"} << QStringList{"a.flac"};
        QTest::newRow("hidden on") << true << QStringList{".cache", "B", "C", "link-to-B"}
                                   << QStringList{".hidden.flac", "a.flac"};
    }
    void listingOfAFolder()
    {
        QFETCH(bool, showHidden);
        QFETCH(QStringList, directories);
        QFETCH(QStringList, files);
        FileExplorerModel model;
        // Watches the model through the whole test and reports row counts, indexes or change
        // signals that contradict each other as test failures.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QString dotted = m_dir.filePath(QStringLiteral(".dotted"));
        model.setRootDirectories({m_root, dotted});
        model.setShowHiddenFiles(showHidden);
        // The roots are shown in the order given and without the hidden-file rule: ".dotted" is
        // there in both rows.
        QCOMPARE(model.directories(), (QStringList{m_root, dotted}));
        run(model, {QStringLiteral("in:Music"), QStringLiteral("in:A")});
        QCOMPARE(names(model.directories()), directories);
        QCOMPARE(names(model.files()), files);
        // Folders and files share one run of rows, folders first. With hidden files off that is
        // three folders in rows 0 to 2 and a.flac in row 3, whose key is its full path.
        QCOMPARE(model.rowCount(), int(directories.size() + files.size()));
        QCOMPARE(model.data(model.index(0), FileExplorerModel::DirectoryRole).toBool(), true);
        QCOMPARE(model.data(model.index(int(directories.size())), FileExplorerModel::KeyRole).toString(),
                 path(QStringLiteral("A/")) + files.first());
        run(model, {QStringLiteral("up:2"), QStringLiteral("in:.dotted")});
        // The rule looks at the entry's own name: visible.flac stays listed although the folder
        // around it begins with a dot.
        const QStringList expected = showHidden ? QStringList{".invisible.flac", "visible.flac"} : QStringList{"visible.flac"};
        QCOMPARE(names(model.files()), expected);
    }

    // A folder that cannot be read says so, with no rows.
    void unreadableFolderFails()
    {
        FileExplorerModel model;
        const QString missing = m_dir.filePath(QStringLiteral("missing"));
        model.setRootDirectories({missing});
        // Naming a missing folder as a root is no failure yet; it shows when the folder is
        // entered.
        QVERIFY(!model.failed());
        model.navigateToPath(missing);
        waitListed(model);
        QVERIFY(model.failed());
        QCOMPARE(model.rowCount(), 0);
    }

    // The tab cross-fade builds the new browser before the old one goes: the
    // old one's disposal leaves the new one's hooks in place.
    void disposingAnOlderBrowserKeepsTheNewerHooks()
    {
        auto first = std::make_unique<FileExplorerModel>();
        first->setRootDirectories({m_root});
        auto second = std::make_unique<FileExplorerModel>();
        second->setRootDirectories({m_root});
        // Two moves, so that the hooks have a folder to go up from and a history step to take in
        // each direction.
        run(*second, {QStringLiteral("in:Music"), QStringLiteral("in:A")});
        FileExplorerHooks &hooks = FileExplorerHooks::instance();
        QCOMPARE(hooks.owner(), second.get());
        first.reset();
        QCOMPARE(hooks.owner(), second.get());
        QVERIFY(hooks.canNavigateUp());
        // The hooks act on the second browser: back leads from A to Music, forward to A again.
        QVERIFY(hooks.historyBack());
        QCOMPARE(second->directory(), m_root);
        QVERIFY(hooks.historyForward());
        QCOMPARE(second->directory(), path(QStringLiteral("A")));
        // The owner's own disposal resets them.
        second.reset();
        // With no owner left the hooks must answer false rather than reach for the destroyed
        // model.
        QCOMPARE(hooks.owner(), nullptr);
        QVERIFY(!hooks.canNavigateUp());
        QVERIFY(!hooks.historyBack());
    }

    // A refresh's listing that ends after the user entered a sub-folder
    // belongs to the folder it was made for: the sub-folder shows its own
    // entries, and the folder shows its own when visited again.
    void lateRefreshStaysWithItsFolder()
    {
        FileExplorerModel model;
        model.setRootDirectories({m_root});
        GatedLister gated;
        gated.gated = path(QStringLiteral("A"));
        // Lets the first visit to A through, so that the later reload is the listing that gets
        // held.
        gated.armed->storeRelaxed(0);
        model.setLister(gated.lister());
        run(model, {QStringLiteral("in:Music"), QStringLiteral("in:A")});
        gated.armed->storeRelaxed(1);
        touch(path(QStringLiteral("A/new.flac")));
        // A changed token makes the model list the current folder again, this time through the
        // armed gate.
        model.setReloadToken(1);
        QTRY_COMPARE_WITH_TIMEOUT(gated.waiting->loadRelaxed(), 1, kWait);
        // While A is listed again, enter B.
        model.navigateToPath(path(QStringLiteral("A/B")));
        // B's path is not the gated one, so its listing ends while that of A is still held.
        waitListed(model);
        QCOMPARE(names(model.files()), QStringList{"one.flac"});
        // One permit for the one listing that waits; the gate is closed again afterwards.
        gated.gate->release();
        // Nothing is loading now, so there is no state to wait for: this gives the late result
        // time to arrive and do wrong before the checks.
        QTest::qWait(200);
        QCOMPARE(model.directory(), path(QStringLiteral("A/B")));
        QCOMPARE(names(model.files()), QStringList{"one.flac"});
        model.navigateUp(1);
        waitListed(model);
        // The gate is still armed and has no permit left, so listing A anew would block until the
        // timeout. The new file can therefore come only from the late listing, kept for A.
        QCOMPARE(names(model.files()), (QStringList{"a.flac", "new.flac"}));
        QFile::remove(path(QStringLiteral("A/new.flac")));
    }

    // A listing started before the cache was emptied is not stored: the
    // next visit lists the folder again.
    void listingFromBeforeARefreshIsDropped()
    {
        FileExplorerModel model;
        model.setRootDirectories({m_root});
        run(model, {QStringLiteral("in:Music")});
        GatedLister gated;
        gated.gated = path(QStringLiteral("A"));
        model.setLister(gated.lister());
        model.navigateToPath(gated.gated);
        QTRY_COMPARE_WITH_TIMEOUT(gated.waiting->loadRelaxed(), 1, kWait);
        // Music is not gated, so the wait ends although the listing of A is still held.
        model.navigateUp(1);
        waitListed(model);
        model.refresh();
        touch(path(QStringLiteral("A/later.flac")));
        gated.gate->release();
        QTest::qWait(200);
        // Takes the gated lister away before A is visited again: its only permit is used up, so
        // another listing through it would block.
        model.setLister({});
        model.navigateToPath(gated.gated);
        waitListed(model);
        QVERIFY(model.files().contains(path(QStringLiteral("A/later.flac"))));
        QFile::remove(path(QStringLiteral("A/later.flac")));
    }
};

// Supplies the application object whose event loop the waits run.
QTEST_MAIN(FileExplorerModelTest)
#include "tst_file_explorer_model.moc"
