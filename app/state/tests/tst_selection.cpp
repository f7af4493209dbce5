/*
 * Checks an ordered selection of tracks that are told apart by URI. The tests work on their own
 * Selection objects and compare two things after a write: the order of the URIs and the running
 * count of changed signals. A call that alters nothing must not emit, and a call that alters
 * several tracks emits once.
 */
#include "app/state/selection.h"

#include <QSignalSpy>
#include <QTest>

using medialibrary::Track;

namespace {
Track track(const QString &uri)
{
    return Track(Track::Fields{.uri = uri, .title = uri});
}
} // namespace

class TestSelection : public QObject
{
    Q_OBJECT

private slots:
    void init() { Selection::instance().clear(); }

    void eachWriteNotifiesOnce()
    {
        Selection selection(nullptr);
        QSignalSpy spy(&selection, &Selection::changed);
        selection.select(track("/c"));
        selection.select(track("/a"));
        selection.select(track("/b"));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(selection.uris(), QStringList({"/c", "/a", "/b"}));
        QVERIFY(selection.contains("/a"));
        QVERIFY(!selection.contains("/d"));

        selection.select(track("/a")); // already there: no write
        QCOMPARE(spy.count(), 3);

        // "/a" is already selected and keeps its place; "/d" and "/e" are appended, with one
        // signal for the whole batch.
        selection.selectAll({track("/d"), track("/a"), track("/e")});
        QCOMPARE(spy.count(), 4);
        QCOMPARE(selection.uris(), QStringList({"/c", "/a", "/b", "/d", "/e"}));

        selection.unselect("/a");
        QCOMPARE(spy.count(), 5);
        QCOMPARE(selection.uris(), QStringList({"/c", "/b", "/d", "/e"}));
        QVERIFY(!selection.contains("/a"));
        QVERIFY(selection.contains("/e")); // positions follow the removal
        selection.unselect("/e");
        QCOMPARE(selection.uris(), QStringList({"/c", "/b", "/d"}));

        selection.clear();
        QCOMPARE(spy.count(), 7);
        QVERIFY(selection.empty());
        // Clearing an empty selection is no write, so the count stays at 7: three selects, one
        // batch, two removals and one clear.
        selection.clear();
        QCOMPARE(spy.count(), 7);
    }

    void pruneDropsMissingInOneWrite()
    {
        Selection selection(nullptr);
        selection.set({track("/a"), track("/b"), track("/c")});
        QSignalSpy spy(&selection, &Selection::changed);
        // The predicate returns true for tracks to keep, so "/b" and "/c" go together under one
        // signal.
        selection.prune([](const Track &t) { return t.uri() != "/b" && t.uri() != "/c"; });
        QCOMPARE(spy.count(), 1);
        QCOMPARE(selection.uris(), QStringList({"/a"}));
        selection.prune([](const Track &) { return true; });
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSelection)
#include "tst_selection.moc"
