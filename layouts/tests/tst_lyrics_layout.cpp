// The geometry of the synchronised lyrics view: scale, offsets per anchor,
// balanced wrapping at grapheme boundaries, and the layout object's life
// with and without a size.

#include "layouts/src/widgets/lyrics_view.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <stdexcept>

using Heights = QList<qreal>;

namespace {

QFont testFont()
{
    QFont font;
    font.setPixelSize(20);
    return font;
}

qreal advance(const QString &text)
{
    return QFontMetricsF(testFont()).horizontalAdvance(text);
}

} // namespace

class TestLyricsLayout : public QObject
{
    Q_OBJECT

private slots:
    void scale_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("half the width") << QSizeF(960, 1080) << 0.5;
        QTest::newRow("half the height") << QSizeF(1920, 540) << 0.5;
        QTest::newRow("the smaller ratio") << QSizeF(480, 810) << 0.25;
        QTest::newRow("larger keeps 1") << QSizeF(3840, 2160) << 1.0;
        QTest::newRow("no size") << QSizeF(0, 0) << 0.0;
    }
    void scale()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, expected);
        QCOMPARE(LyricsLayout::scaleFor(size, QSizeF(1920, 1080)), expected);
    }

    void offset_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<Heights>("unfocused");
        QTest::addColumn<Heights>("focused");
        QTest::addColumn<int>("k");
        QTest::addColumn<qreal>("viewHeight");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<qreal>("expected");
        QTest::newRow("top centre, first line") << int(LyricsLayout::TopCenter) << Heights{40, 50, 60} << Heights{80, 90, 100}
                                                << 0 << 800.0 << 24.0 << 65536.0;
        QTest::newRow("top centre, third line") << int(LyricsLayout::TopCenter) << Heights{40, 50, 60} << Heights{80, 90, 100}
                                                << 2 << 800.0 << 24.0 << 65536.0 + 138;
        QTest::newRow("top centre, half scale gap") << int(LyricsLayout::TopCenter) << Heights{40, 50, 60} << Heights{80, 90, 100}
                                                    << 2 << 800.0 << 12.0 << 65536.0 + 114;
        QTest::newRow("top centre, no lines") << int(LyricsLayout::TopCenter) << Heights{} << Heights{} << 0 << 800.0 << 24.0
                                              << 65536.0;
        QTest::newRow("centre, first line") << int(LyricsLayout::Center) << Heights{40} << Heights{60} << 0 << 800.0 << 24.0
                                            << 65166.0;
        QTest::newRow("centre, second line") << int(LyricsLayout::Center) << Heights{40, 50} << Heights{60, 70} << 1 << 800.0
                                             << 24.0 << 65536.0 + 64 - 400 + 35;
    }
    void offset()
    {
        QFETCH(int, alignment);
        QFETCH(Heights, unfocused);
        QFETCH(Heights, focused);
        QFETCH(int, k);
        QFETCH(qreal, viewHeight);
        QFETCH(qreal, gap);
        QFETCH(qreal, expected);
        QCOMPARE(LyricsLayout::offsetFor(alignment, unfocused, focused, k, viewHeight, gap, 65536), expected);
    }

    void invalidAlignment()
    {
        try {
            LyricsLayout::offsetFor(7, {40}, {60}, 0, 800, 24, 65536);
            QFAIL("no error");
        } catch (const std::invalid_argument &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid alignment: 7"));
        }
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, LyricsLayout::offsetFor(LyricsLayout::Center, {}, {}, 0, 800, 24, 65536));
    }

    void wrapping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("expected");
        const QString ten = QStringLiteral("word word word word word word word word word word");
        QTest::newRow("fits: one line, white space as spaces") << "a\tb c" << 1000.0 << "a b c";
        QTest::newRow("two lines, balanced") << ten << advance("word word word word word word word") + 1
                                             << "word word word word word\nword word word word word";
        QTest::newRow("three lines, balanced") << "aa bb cc dd ee ff" << advance("aa bb cc") - 1 << "aa bb\ncc dd\nee ff";
        QTest::newRow("one character wider than the view") << "W" << 1.0 << "W";
        QTest::newRow("empty") << "" << 100.0 << "";
    }
    void wrapping()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(QString, expected);
        QCOMPARE(LyricsLayout::formatText(text, testFont(), width), expected);
    }

    // A word wider than the view is cut into pieces that each fit, at
    // grapheme boundaries only (never inside a surrogate pair or before a
    // combining mark).
    void longWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("fitting");
        QTest::newRow("latin") << "abcdefghijklmnopqrstuvwxyz" << "abcdefgh";
        QTest::newRow("combining marks") << QString("e\u0301").repeated(12) << QString("e\u0301").repeated(3);
        QTest::newRow("surrogate pairs") << QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(10)
                                         << QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(3);
    }
    void longWords()
    {
        QFETCH(QString, word);
        QFETCH(QString, fitting);
        const qreal width = advance(fitting) + 0.5;
        const QString wrapped = LyricsLayout::formatText(word, testFont(), width);
        const QStringList pieces = wrapped.split('\n');
        QVERIFY2(pieces.size() > 1, qPrintable(wrapped));
        QCOMPARE(pieces.join(QString()), word);
        for (const QString &piece : pieces) {
            QVERIFY2(advance(piece) <= width, qPrintable(piece));
            QVERIFY(!piece.front().isLowSurrogate());
            QVERIFY(!piece.back().isHighSurrogate());
            QVERIFY(piece.front().category() != QChar::Mark_NonSpacing);
        }
    }

    // A line far longer than any lyric (a damaged file) is shown cut, with
    // an ellipsis, so laying it out cannot stall the window; shorter lines
    // are shown whole.
    void longLineCapped()
    {
        LyricsLayout layout;
        layout.setFocusedFont(testFont());
        layout.setUnfocusedFont(testFont());
        QString words;
        while (words.size() < 32000)
            words += QStringLiteral("la ");
        const QString exact(LyricsLayout::maximumLineLength, QLatin1Char('x'));
        layout.setLines({words, QStringLiteral("short"), exact});
        layout.setWidth(960);
        layout.setHeight(1080);
        QTRY_VERIFY(layout.ready());
        const QString shown = layout.texts().at(0);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QString unwrapped = shown;
        unwrapped.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QVERIFY2(unwrapped.size() <= LyricsLayout::maximumLineLength + 1, qPrintable(QString::number(unwrapped.size())));
        QVERIFY(layout.focusedHeights().at(0) > 0);
        QCOMPARE(layout.texts().at(1), QStringLiteral("short"));
        QCOMPARE(QString(layout.texts().at(2)).remove(QLatin1Char('\n')), exact);
        // A surrogate pair at the cut is kept whole or left out whole.
        const QString pairs = QString(LyricsLayout::maximumLineLength - 1, QLatin1Char('a')) + QString::fromUtf8("\U0001F3B5\U0001F3B5");
        const QString cut = LyricsLayout::capped(pairs);
        QVERIFY(!cut.at(cut.size() - 2).isHighSurrogate());
        QVERIFY(cut.endsWith(QChar(0x2026)));
    }

    // Nothing is laid out while the view has no size; then the heights, the
    // scale and the target follow.
    void layoutObject()
    {
        LyricsLayout layout;
        QSignalSpy laidOut(&layout, &LyricsLayout::laidOut);
        QFont focused = testFont();
        focused.setPixelSize(40);
        layout.setFocusedFont(focused);
        layout.setUnfocusedFont(testFont());
        layout.setLines({"first line", "second", "third one"});
        layout.relayout();
        QVERIFY(!layout.ready());
        QCOMPARE(laidOut.size(), 0);

        layout.setWidth(960);
        layout.setHeight(1080);
        QTRY_VERIFY(layout.ready());
        QCOMPARE(laidOut.size(), 1);
        QCOMPARE(layout.scale(), 0.5);
        QCOMPARE(layout.texts(), (QStringList{"first line", "second", "third one"}));
        QCOMPARE(layout.focusedHeights().size(), 3);
        QVERIFY(layout.focusedHeights().at(0) > layout.unfocusedHeights().at(0));
        QCOMPARE(layout.lineFont(1).pixelSize(), 20);
        QCOMPARE(layout.lineFont(0).pixelSize(), 10);
        QCOMPARE(layout.lineFont(0.5).pixelSize(), 15);
        QCOMPARE(layout.lineHeight(1, 0), layout.unfocusedHeights().at(1));
        QCOMPARE(layout.targetOffset(), 65536.0);

        layout.setIndex(2);
        QCOMPARE(layout.targetOffset(),
                 65536 + layout.unfocusedHeights().at(0) + layout.unfocusedHeights().at(1) + 2 * 24 * 0.5);
        // An index outside the lines leaves the column where it is.
        layout.setIndex(9);
        QCOMPARE(layout.targetOffset(),
                 65536 + layout.unfocusedHeights().at(0) + layout.unfocusedHeights().at(1) + 2 * 24 * 0.5);

        // Shrinking to nothing keeps the latest layout.
        layout.setWidth(0);
        layout.relayout();
        QCOMPARE(layout.scale(), 0.5);
        QCOMPARE(laidOut.size(), 1);

        // Centre anchor: the current line's middle at the view's middle;
        // without lines the column stays where it is.
        layout.setWidth(960);
        layout.setIndex(0);
        layout.setAlignment(LyricsLayout::Center);
        layout.relayout();
        const qreal centred = 65536 - 1080 / 2 + layout.focusedHeights().at(0) / 2;
        QCOMPARE(layout.targetOffset(), centred);
        layout.setLines({});
        layout.relayout();
        QVERIFY(layout.texts().isEmpty());
        QCOMPARE(layout.targetOffset(), centred);
        // Top centre without lines: the pad.
        layout.setAlignment(LyricsLayout::TopCenter);
        layout.relayout();
        QCOMPARE(layout.targetOffset(), 65536.0);
        // An invalid anchor is reported and moves nothing.
        layout.setLines({"a"});
        layout.setAlignment(5);
        QTest::ignoreMessage(QtWarningMsg, "LyricsLayout: Invalid alignment: 5");
        layout.relayout();
        QCOMPARE(layout.targetOffset(), 65536.0);
    }

    // Line heights: each row of a line is its font size (scaled) times its
    // line height; without one the font's own rows count, and the rows of a
    // line between the two emphases blend.
    void lineHeights_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<qreal>("focusedFactor");
        QTest::addColumn<qreal>("unfocusedFactor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Fonts of 40 and 20 pixels; the view 1080 high against a reference
        // as wide as the view (scale 1) or twice as large (scale 0.5).
        QTest::newRow("one row") << 1920.0 << 1.0 << 2.0 << 1.5 << "words" << 1;
        QTest::newRow("wrapped rows") << 300.0 << 1.0 << 1.2 << 1.2 << "some words that take several rows here" << 0;
        QTest::newRow("scaled by half") << 1920.0 << 0.5 << 2.0 << 2.0 << "words" << 1;
        QTest::newRow("tight rows") << 300.0 << 1.0 << 0.5 << 0.5 << "some words that take several rows here" << 0;
    }
    void lineHeights()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, scale);
        QFETCH(qreal, focusedFactor);
        QFETCH(qreal, unfocusedFactor);
        QFETCH(QString, text);
        QFETCH(int, rows);
        LyricsLayout layout;
        QFont focused = testFont();
        focused.setPixelSize(40);
        layout.setFocusedFont(focused);
        layout.setUnfocusedFont(testFont());
        layout.setFocusedLineHeight(focusedFactor);
        layout.setUnfocusedLineHeight(unfocusedFactor);
        layout.setLines({text, QStringLiteral("another")});
        layout.setReferenceWidth(width / scale);
        layout.setReferenceHeight(1080 / scale);
        layout.setWidth(width);
        layout.setHeight(1080);
        layout.relayout();
        QVERIFY(layout.ready());
        QCOMPARE(layout.scale(), scale);
        // The rows of the wrapped text (a given count, or more than one).
        const int shown = int(layout.texts().at(0).count(QLatin1Char('\n'))) + 1;
        if (rows > 0)
            QCOMPARE(shown, rows);
        else
            QVERIFY2(shown > 1, qPrintable(layout.texts().at(0)));
        QCOMPARE(layout.focusedHeights().at(0), shown * 40 * scale * focusedFactor);
        QCOMPARE(layout.unfocusedHeights().at(0), shown * 20 * scale * unfocusedFactor);
        QCOMPARE(layout.lineSpacing(1), 40 * scale * focusedFactor);
        QCOMPARE(layout.lineSpacing(0), 20 * scale * unfocusedFactor);
        QCOMPARE(layout.lineSpacing(0.5), (40 * scale * focusedFactor + 20 * scale * unfocusedFactor) / 2);
        // The offset of the next line counts the rows.
        layout.setIndex(1);
        QCOMPARE(layout.targetOffset(), 65536 + layout.unfocusedHeights().at(0) + 24 * scale);
    }

    // Without line heights (or with ones that are not above 0) the rows are
    // the font's own, and the view's text keeps its own spacing.
    void noLineHeights_data()
    {
        QTest::addColumn<qreal>("factor");
        QTest::newRow("unset") << 0.0;
        QTest::newRow("negative") << -1.0;
        QTest::newRow("not a number") << qQNaN();
    }
    void noLineHeights()
    {
        QFETCH(qreal, factor);
        LyricsLayout layout;
        layout.setFocusedFont(testFont());
        layout.setUnfocusedFont(testFont());
        layout.setFocusedLineHeight(factor);
        layout.setUnfocusedLineHeight(factor);
        layout.setLines({QStringLiteral("some words that take several rows here")});
        layout.setReferenceWidth(300);
        layout.setWidth(300);
        layout.setHeight(1080);
        layout.relayout();
        QVERIFY(layout.texts().at(0).contains(QLatin1Char('\n')));
        QCOMPARE(layout.focusedHeights().at(0), LyricsLayout::measure(layout.texts().at(0), testFont(), 300));
        QCOMPARE(layout.lineSpacing(1), 0.0);
        QCOMPARE(layout.lineSpacing(0), 0.0);
    }

    // A new line height lays the lines out again.
    void lineHeightChangeRelays()
    {
        LyricsLayout layout;
        layout.setFocusedFont(testFont());
        layout.setUnfocusedFont(testFont());
        layout.setLines({QStringLiteral("words")});
        layout.setWidth(1920);
        layout.setHeight(1080);
        layout.relayout();
        QSignalSpy laidOut(&layout, &LyricsLayout::laidOut);
        layout.setFocusedLineHeight(3);
        QTRY_COMPARE(laidOut.size(), 1);
        QCOMPARE(layout.focusedHeights().at(0), 60.0);
    }
};

QTEST_MAIN(TestLyricsLayout)
#include "tst_lyrics_layout.moc"
