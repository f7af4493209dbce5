// The title and subtitle of mobile item rows.

#include "layouts/src/widgets/list_item_table/mobile_row_text.h"

#include <QTest>
#include <QVariantMap>

namespace {
// Checks how a row's cells are joined into a title and a subtitle. The helper builds a tappable
// text, a map with "segments" and a "separator", and the data rows mix such maps with plain
// values. The title comes from the first tappable cell and the subtitle from the later ones; plain
// cells are skipped.
QVariant tappable(const QStringList &texts)
{
    QVariantList segments;
    for (const QString &t : texts)
        segments.append(QVariantMap{{"text", t}, {"link", QVariantMap{{"kind", "artist"}, {"artist", t}}}});
    return QVariantMap{{"segments", segments}, {"separator", ", "}};
}
} // namespace

class TstMobileRowText : public QObject
{
    Q_OBJECT

private slots:
    void join_data()
    {
        QTest::addColumn<QVariantList>("cells");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");

        QTest::newRow("no tappable text") << QVariantList{"3:12", 42} << QString() << QString();
        QTest::newRow("one tappable text") << QVariantList{tappable({"Song"}), "3:12"} << "Song" << QString();
        // The separator joins segments within one cell, here the two artists; an empty segment
        // adds neither text nor a separator.
        QTest::newRow("empty segment left out of the title")
            << QVariantList{tappable({"", "Song"}), tappable({"Artist A", "Artist B"})} << "Song"
            << "Artist A, Artist B";
        // The plain "x" between tappable cells leaves no gap: the bullet joins just the two
        // tappable cells after the title.
        QTest::newRow("three cells") << QVariantList{tappable({"Song"}), "x", tappable({"Artist"}), tappable({"Album"})}
                                     << "Song" << QString::fromUtf8("Artist • Album");
        QTest::newRow("empty further cell left out")
            << QVariantList{tappable({"Song"}), tappable({}), tappable({"Album"})} << "Song" << "Album";
        QTest::newRow("a map without segments is not a tappable text")
            << QVariantList{QVariantMap{{"text", "x"}}, tappable({"Song"})} << "Song" << QString();
    }

    void join()
    {
        QFETCH(QVariantList, cells);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QCOMPARE(MobileRowText::titleOf(cells), title);
        QCOMPARE(MobileRowText::subtitleOf(cells), subtitle);
    }
};

QTEST_GUILESS_MAIN(TstMobileRowText)
#include "tst_mobile_row_text.moc"
