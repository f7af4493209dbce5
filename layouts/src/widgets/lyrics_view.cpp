/*
 * Breaks lyric lines into balanced rows, measures them in a focused and an unfocused style, and
 * works out the scroll offset that puts the current line in place. Most setters go through
 * schedule(), which folds several changes into one queued relayout(). That fills a Pass, compute()
 * works it out directly or on a worker thread, and apply() takes over the results and updates the
 * target offset. A change of index needs no layout and goes straight to updateTarget(). The
 * functions that take a t blend the two styles, so a line can be shown part way between them.
 */
#include "layouts/src/widgets/lyrics_view.h"

#include <QDebug>
#include <QFontInfo>
#include <QFutureWatcher>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace {

// The grapheme clusters of a text: what a reader sees as one character.
QStringList graphemes(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

// Counts what graphemes() would return without building the strings; a letter and its combining
// accent count as one.
qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        if (finder.position() > start)
            ++count;
        start = finder.position();
    }
    return count;
}

// Packs words into rows for one font and one width. build() never splits what it is given, so the
// words have to go through pieces() first; a piece still too wide after that is a single grapheme
// and gets a row of its own.
class Wrapper
{
public:
    Wrapper(const QFont &font, qreal maxWidth) : m_metrics(font), m_maxWidth(maxWidth) {}

    bool tooWide(const QString &text) const { return m_metrics.horizontalAdvance(text) > m_maxWidth; }

    // A word, or the pieces of a word too wide by itself.
    QStringList pieces(const QString &word) const
    {
        if (!tooWide(word))
            return {word};
        QStringList result;
        QString piece;
        for (const QString &character : graphemes(word)) {
            // The piece grows until the next grapheme would overflow it: with room for four of
            // equal width, "abcdefghij" becomes "abcd", "efgh" and "ij".
            if (tooWide(piece + character)) {
                // A grapheme too wide by itself becomes a piece anyway, so the loop also gets
                // through a word when the width is 0.
                if (piece.isEmpty()) {
                    result.append(character);
                    continue;
                }
                result.append(piece);
                piece = character;
                // The grapheme that opens the new piece may itself be too wide; it is then closed
                // at once and the next piece starts empty.
                if (tooWide(piece)) {
                    result.append(piece);
                    piece.clear();
                }
            } else {
                piece += character;
            }
        }
        if (!piece.isEmpty())
            result.append(piece);
        return result;
    }

    // The lines of the pieces; more than limit lines (when limit > 0) gives
    // none. longest > 0 ends a line once it holds that many graphemes.
    std::optional<QStringList> build(const QList<QStringList> &words, qsizetype limit, qsizetype longest) const
    {
        QStringList lines;
        QString current;
        bool started = false;
        for (const QStringList &word : words) {
            for (const QString &piece : word) {
                // A flag is needed because the first piece can be an empty string, when the text
                // starts with a space.
                if (!started) {
                    current = piece;
                    started = true;
                    continue;
                }
                const QString joined = current + QLatin1Char(' ') + piece;
                // The row is tested before the piece is added, so it may pass longest by one
                // piece. With longest 10, "hello" (5) still takes "wonderful" and becomes 15 long;
                // the next piece then opens a new row.
                const bool shortEnough = longest <= 0 || graphemeCount(current) < longest;
                if (!tooWide(joined) && shortEnough) {
                    current = joined;
                    continue;
                }
                // Under a limit an empty row counts like any other; without one it is left out of
                // the result.
                if (limit > 0 || !current.isEmpty())
                    lines.append(current);
                current = piece;
                // The row just begun counts too: with a limit of 2, closing the second row already
                // means a third.
                if (limit > 0 && lines.size() + 1 > limit)
                    return std::nullopt;
            }
        }
        lines.append(current);
        return lines;
    }

private:
    QFontMetricsF m_metrics;
    qreal m_maxWidth;
};

QString fontKey(const QFont &font)
{
    return font.toString();
}

} // namespace

LyricsLayout::LyricsLayout(QObject *parent) : QObject(parent)
{
}

// The tighter side decides, and the result never enlarges: 500 x 400 against a reference of 1000 x
// 500 gives min(0.5, 0.8) = 0.5. Without a usable reference nothing is scaled.
qreal LyricsLayout::scaleFor(QSizeF size, QSizeF reference)
{
    if (reference.width() <= 0 || reference.height() <= 0)
        return 1;
    const qreal scale = std::min(size.width() / reference.width(), size.height() / reference.height());
    if (!std::isfinite(scale))
        return 0;
    return std::clamp<qreal>(scale, 0, 1);
}

// Works in two steps: it finds the fewest rows the text fits in, then builds again with a target
// length per row, so that the text is spread over the rows instead of leaving a short last one.
QString LyricsLayout::formatText(const QString &text, const QFont &font, qreal maxWidth)
{
    const Wrapper wrapper(font, maxWidth);
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace()) {
            // Every white-space character ends a word, so two in a row leave an empty word between
            // them. build() puts one space between words, which brings both back when they fall
            // inside a row.
            words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.append(word);
    QList<QStringList> pieces;
    pieces.reserve(words.size());
    for (const QString &w : std::as_const(words))
        pieces.append(wrapper.pieces(w));

    const qsizetype n = words.size();
    // The binary search relies on a text that fits in some number of rows also fitting in more. If
    // no count up to n works, as when a single word was cut into three pieces, lines stays at n.
    qsizetype low = 1;
    qsizetype high = n;
    qsizetype lines = n;
    while (low <= high) {
        const qsizetype middle = (low + high) / 2;
        if (wrapper.build(pieces, middle, 0)) {
            lines = middle;
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    // 40 graphemes in 3 rows give 40 / 3 = 13, so a row is closed once it holds 13 or more. The
    // floor of 1 matters because build() takes 0 as no target at all.
    const qsizetype longest = graphemeCount(text) / std::max<qsizetype>(lines, 1);
    const auto result = wrapper.build(pieces, 0, std::max<qsizetype>(longest, 1));
    return result ? result->join(QLatin1Char('\n')) : text;
}

// Bounds the work one line can cause. The length is counted in UTF-16 units, and the added
// ellipsis comes on top of it.
QString LyricsLayout::capped(const QString &line)
{
    if (line.size() <= maximumLineLength)
        return line;
    qsizetype end = maximumLineLength;
    // Never between the halves of a surrogate pair.
    if (line.at(end - 1).isHighSurrogate())
        --end;
    return line.left(end) + QChar(0x2026);
}

// Rows chosen by formatText() are wrapped again here, since they can still be too wide for the
// font being measured; each resulting row adds its height. An empty paragraph still yields one
// row, so blank rows take up space. Without a usable lineSpacing the font's own row heights are
// summed.
qreal LyricsLayout::measure(const QString &text, const QFont &font, qreal width, qreal lineSpacing)
{
    const bool fixed = lineSpacing > 0 && std::isfinite(lineSpacing);
    qreal height = 0;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The available width can be 0, so the layout is given at least 1.
            line.setLineWidth(std::max<qreal>(width, 1));
            height += fixed ? lineSpacing : line.height();
        }
        layout.endLayout();
    }
    return height;
}

// QFont::pixelSize() is -1 for a font sized in points; QFontInfo then gives the size actually
// used.
qreal LyricsLayout::pixelSize(const QFont &font)
{
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

qreal LyricsLayout::lineSpacingFor(const QFont &font, qreal factor)
{
    // Written as a negation so that NaN is caught as well. The 0 returned tells measure() to use
    // the font's own heights.
    if (!(factor > 0) || !std::isfinite(factor))
        return 0;
    return pixelSize(font) * factor;
}

// Keeps the unit the font was sized in. The lower bounds are there because QFont accepts no size
// of 0 or less: 20 pixels at 0.33 become 7, at 0.01 they become 1.
QFont LyricsLayout::scaled(const QFont &font, qreal factor)
{
    QFont result = font;
    if (font.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else
        result.setPointSizeF(std::max<qreal>(font.pointSizeF() * factor, 0.5));
    return result;
}

// The lines before k count with their unfocused heights, as only k itself is focused. With heights
// of 20, a gap of 10, padding 5 and k = 2, TopCenter gives 2 * 30 + 5 = 65. Center, in a view of
// 200 with a focused height of 30, gives 65 - 100 + 15 = -20.
qreal LyricsLayout::offsetFor(int alignment, const QList<qreal> &unfocusedHeights, const QList<qreal> &focusedHeights,
                              int k, qreal viewHeight, qreal gap, qreal edgePadding)
{
    if (alignment != TopCenter && alignment != Center)
        throw std::invalid_argument("Invalid alignment: " + std::to_string(alignment));
    // TopCenter accepts k equal to the number of lines, the place after the last one; Center needs
    // the height of line k. updateTarget() catches only invalid_argument, so it has to check the
    // index before calling.
    if (k < 0 || k > unfocusedHeights.size() || (alignment == Center && k >= focusedHeights.size()))
        throw std::out_of_range("line index outside the lines");
    qreal sum = 0;
    for (int i = 0; i < k; ++i)
        sum += unfocusedHeights.at(i) + gap;
    if (alignment == TopCenter)
        return sum + edgePadding;
    return sum + edgePadding - viewHeight / 2 + focusedHeights.at(k) / 2;
}

#define LYRICS_SETTER(name, member)            \
    void LyricsLayout::name(qreal value)       \
    {                                          \
        if (qFuzzyCompare(member, value))      \
            return;                            \
        member = value;                        \
        emit inputChanged();                   \
        schedule();                            \
    }
// The edge padding is not read by the layout pass, but goes the same way: apply() ends in
// updateTarget(), which uses it.
LYRICS_SETTER(setWidth, m_width)
LYRICS_SETTER(setHeight, m_height)
LYRICS_SETTER(setReferenceWidth, m_referenceWidth)
LYRICS_SETTER(setReferenceHeight, m_referenceHeight)
LYRICS_SETTER(setPaddingLeft, m_paddingLeft)
LYRICS_SETTER(setPaddingRight, m_paddingRight)
LYRICS_SETTER(setLineGap, m_lineGap)
LYRICS_SETTER(setEdgePadding, m_edgePadding)
#undef LYRICS_SETTER

void LyricsLayout::setLines(const QStringList &lines)
{
    if (m_lines == lines)
        return;
    // Until the new layout is applied, the height lists still belong to the old lines and may
    // differ in length from m_lines.
    m_lines = lines;
    emit inputChanged();
    schedule();
}

void LyricsLayout::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
    // Both heights of every line are already known, so moving the focus needs no layout.
    updateTarget();
}

void LyricsLayout::setAlignment(int value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    // Lets updateTarget() warn once more if the new value is invalid too.
    m_reportedAlignment = false;
    emit inputChanged();
    schedule();
}

void LyricsLayout::setFocusedFont(const QFont &font)
{
    if (m_focusedFont == font)
        return;
    m_focusedFont = font;
    emit inputChanged();
    schedule();
}

void LyricsLayout::setUnfocusedFont(const QFont &font)
{
    if (m_unfocusedFont == font)
        return;
    m_unfocusedFont = font;
    emit inputChanged();
    schedule();
}

void LyricsLayout::setFocusedLineHeight(qreal value)
{
    if (m_focusedLineHeight == value)
        return;
    m_focusedLineHeight = value;
    emit inputChanged();
    schedule();
}

void LyricsLayout::setUnfocusedLineHeight(qreal value)
{
    if (m_unfocusedLineHeight == value)
        return;
    m_unfocusedLineHeight = value;
    emit inputChanged();
    schedule();
}

// Setting width, height and fonts in a row leads to one layout: the first call queues it, the
// others return early, and it runs once control is back in the event loop.
void LyricsLayout::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct relayout() since then has done the work.
            if (m_scheduled)
                relayout();
        },
        Qt::QueuedConnection);
}

// One layout: what it reads, and what it gives. Pure, so that many lines can
// be laid out on a worker thread.
struct LyricsLayout::Pass
{
    QStringList lines;
    QFont focusedFont; // unscaled: the wrapping reads it
    QFont focused;
    QFont unfocused;
    qreal availableWidth = 0;
    qreal gap = 0;
    qreal focusedSpacing = 0;
    qreal unfocusedSpacing = 0;
    // What a cached value depends on besides the text, used as the front part of its key.
    QString wrapFont;
    QString focusedKey;
    QString unfocusedKey;
    // The caches of the previous layout in, those of this one out.
    QHash<QString, QString> wrapCache;
    QHash<QString, qreal> heightCache;
    QStringList texts;
    QList<qreal> focusedHeights;
    QList<qreal> unfocusedHeights;
    QList<qreal> before;
};

// Touches nothing but the pass, which is what allows it to run on a worker thread. Lines are
// handled in order, because the running sum in before depends on it.
void LyricsLayout::compute(Pass &pass)
{
    QHash<QString, QString> wrapCache;
    QHash<QString, qreal> heightCache;
    pass.texts.reserve(pass.lines.size());
    pass.focusedHeights.reserve(pass.lines.size());
    pass.unfocusedHeights.reserve(pass.lines.size());
    pass.before.reserve(pass.lines.size() + 1);
    qreal sum = 0;
    pass.before.append(0);
    for (const QString &whole : std::as_const(pass.lines)) {
        const QString line = capped(whole);
        const QString key = pass.wrapFont + line;
        // value() gives an empty string both for a missing entry and for a cached empty text;
        // contains() tells them apart.
        QString text = pass.wrapCache.value(key);
        if (!pass.wrapCache.contains(key))
            text = formatText(line, pass.focusedFont, pass.availableWidth);
        wrapCache.insert(key, text);
        pass.texts.append(text);
        // One wrapped text is measured in both styles. Since the wrapping reads the focused font
        // alone, the row breaks stay put when the focus moves.
        for (const auto &[prefix, font, spacing, list] :
             {std::tuple{pass.focusedKey, pass.focused, pass.focusedSpacing, &pass.focusedHeights},
              std::tuple{pass.unfocusedKey, pass.unfocused, pass.unfocusedSpacing, &pass.unfocusedHeights}}) {
            const QString heightKey = prefix + text;
            const auto cached = pass.heightCache.constFind(heightKey);
            const qreal height =
                cached != pass.heightCache.constEnd() ? *cached : measure(text, font, pass.availableWidth, spacing);
            heightCache.insert(heightKey, height);
            list->append(height);
        }
        // Two lines of 20 with a gap of 10 give 0, 30, 60: one entry more than there are lines,
        // the last including the gap after the final line.
        sum += pass.unfocusedHeights.last() + pass.gap;
        pass.before.append(sum);
    }
    // The caches hold what the lines of this layout need, nothing older.
    pass.wrapCache = std::move(wrapCache);
    pass.heightCache = std::move(heightCache);
}

void LyricsLayout::relayout()
{
    // Cleared before anything else, so that a call still in the queue does nothing and a later
    // change can queue a new one.
    m_scheduled = false;
    // A view without a size has nothing to lay out (and would scale every
    // font to nothing): keep the latest layout until it has one.
    if (!(m_width > 0) || !(m_height > 0))
        return;
    const qreal scale = scaleFor(QSizeF(m_width, m_height), QSizeF(m_referenceWidth, m_referenceHeight));
    Pass pass;
    pass.lines = m_lines;
    // Paddings are taken off unscaled, while the gap and the fonts follow the scale.
    pass.availableWidth = std::max<qreal>(m_width - m_paddingLeft - m_paddingRight, 0);
    pass.gap = m_lineGap * scale;
    pass.focusedFont = m_focusedFont;
    pass.focused = scaled(m_focusedFont, scale);
    pass.unfocused = scaled(m_unfocusedFont, scale);
    const QString widthKey = QString::number(pass.availableWidth);
    // The scale is left out of this key because wrapping uses the unscaled font. A change of the
    // view's height alone therefore finds all wrapped texts in the cache, while the height keys
    // below change with the scaled fonts.
    pass.wrapFont = fontKey(m_focusedFont) + QLatin1Char('|') + widthKey + QLatin1Char('|');
    pass.focusedSpacing = lineSpacingFor(pass.focused, m_focusedLineHeight);
    pass.unfocusedSpacing = lineSpacingFor(pass.unfocused, m_unfocusedLineHeight);
    pass.focusedKey = fontKey(pass.focused) + QLatin1Char('|') + widthKey + QLatin1Char('|')
                      + QString::number(pass.focusedSpacing) + QLatin1Char('|');
    pass.unfocusedKey = fontKey(pass.unfocused) + QLatin1Char('|') + widthKey + QLatin1Char('|')
                        + QString::number(pass.unfocusedSpacing) + QLatin1Char('|');
    pass.wrapCache = m_wrapCache;
    pass.heightCache = m_heightCache;
    // Counted for a direct layout too, which makes any pass still running on a worker outdated.
    const quint64 id = ++m_passes;
    if (m_lines.size() <= synchronousLines) {
        compute(pass);
        apply(std::move(pass), scale);
        return;
    }
    // Many lines are laid out on a worker thread; the latest layout stays
    // until the newest pass is done (an older one is dropped).
    auto *watcher = new QFutureWatcher<Pass>(this);
    // With this as the context object, the results are applied on the layout's own thread and not
    // on the worker.
    connect(watcher, &QFutureWatcher<Pass>::finished, this, [this, watcher, id, scale] {
        watcher->deleteLater();
        if (id == m_passes)
            apply(watcher->result(), scale);
    });
    // The pass is captured by value, so later changes to the members cannot reach the worker.
    watcher->setFuture(QtConcurrent::run([pass]() mutable {
        compute(pass);
        return pass;
    }));
}

// All members are replaced before laidOut is emitted, so a handler sees one complete layout. The
// target comes last, as it reads the new heights and scale.
void LyricsLayout::apply(Pass pass, qreal scale)
{
    m_scale = scale;
    m_availableWidth = pass.availableWidth;
    m_texts = std::move(pass.texts);
    m_focusedHeights = std::move(pass.focusedHeights);
    m_unfocusedHeights = std::move(pass.unfocusedHeights);
    m_before = std::move(pass.before);
    m_wrapCache = std::move(pass.wrapCache);
    m_heightCache = std::move(pass.heightCache);
    m_ready = true;
    ++m_revision;
    emit laidOut();
    updateTarget();
}

// The line is clamped, so one past the end gives the total. With 0, 30, 60 stored, heightBefore(1)
// is 30 and heightFrom(1) is 60 - 30 = 30.
qreal LyricsLayout::heightBefore(int line) const
{
    if (m_before.isEmpty())
        return 0;
    return m_before.at(std::clamp<qsizetype>(line, 0, m_before.size() - 1));
}

qreal LyricsLayout::heightFrom(int line) const
{
    if (m_before.isEmpty())
        return 0;
    return m_before.last() - heightBefore(line);
}

void LyricsLayout::updateTarget()
{
    if (!m_ready)
        return;
    const qreal gap = m_lineGap * m_scale;
    // While this stays unset, the previous offset is kept.
    std::optional<qreal> target;
    try {
        if (m_lines.isEmpty()) {
            // Without lines only index 0 at TopCenter has a place, the edge padding. The call in
            // the second branch is made just for its exception, so that an invalid alignment is
            // reported here as well.
            if (m_index == 0 && m_alignment == TopCenter)
                target = offsetFor(m_alignment, {}, {}, 0, m_height, gap, m_edgePadding);
            else if (m_alignment != TopCenter && m_alignment != Center)
                offsetFor(m_alignment, {}, {}, 0, m_height, gap, m_edgePadding);
        } else if (m_index >= 0 && m_index < m_lines.size() && m_index < m_unfocusedHeights.size()
                   && m_index < m_focusedHeights.size()) {
            // Only a line of the layout shown: new lines are placed once
            // their own layout arrives (it updates the target again).
            target = offsetFor(m_alignment, m_unfocusedHeights, m_focusedHeights, m_index, m_height, gap, m_edgePadding);
        }
    } catch (const std::invalid_argument &error) {
        if (!m_reportedAlignment) {
            m_reportedAlignment = true;
            qWarning().noquote() << "LyricsLayout:" << error.what();
        }
    }
    if (target && *target != m_targetOffset) {
        m_targetOffset = *target;
        emit targetOffsetChanged();
    }
}

QFont LyricsLayout::lineFont(qreal t) const
{
    t = std::clamp<qreal>(t, 0, 1);
    QFont result = t >= 0.5 ? m_focusedFont : m_unfocusedFont;
    const auto size = [](const QFont &font) {
        return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
    };
    const qreal blended = size(m_unfocusedFont) + (size(m_focusedFont) - size(m_unfocusedFont)) * t;
    if (result.pixelSize() > 0)
        result.setPixelSize(std::max(1, int(std::lround(blended * m_scale))));
    else
        result.setPointSizeF(std::max<qreal>(blended * m_scale, 0.5));
    const int from = int(m_unfocusedFont.weight());
    const int to = int(m_focusedFont.weight());
    const int weight = int(std::lround(from + (to - from) * t));
    // QFont takes weights from 1 to 1000.
    result.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return result;
}

// Gives 0, meaning no fixed spacing, only when neither style sets a line height. One that does is
// enough for a blend: from a natural 24 to a fixed 60, t = 0.5 gives 42.
qreal LyricsLayout::lineSpacing(qreal t) const
{
    const bool focusedSet = lineSpacingFor(m_focusedFont, m_focusedLineHeight) > 0;
    const bool unfocusedSet = lineSpacingFor(m_unfocusedFont, m_unfocusedLineHeight) > 0;
    if (!focusedSet && !unfocusedSet)
        return 0;
    t = std::clamp<qreal>(t, 0, 1);
    // A style without a line height keeps its font's own row height.
    const auto spacing = [this](const QFont &font, qreal factor) {
        const QFont shown = scaled(font, m_scale);
        const qreal fixed = lineSpacingFor(shown, factor);
        return fixed > 0 ? fixed : QFontMetricsF(shown).height();
    };
    const qreal from = spacing(m_unfocusedFont, m_unfocusedLineHeight);
    const qreal to = spacing(m_focusedFont, m_focusedLineHeight);
    return from + (to - from) * t;
}

qreal LyricsLayout::lineHeight(int i, qreal t) const
{
    if (i < 0 || i >= m_focusedHeights.size())
        return 0;
    t = std::clamp<qreal>(t, 0, 1);
    return m_unfocusedHeights.at(i) + (m_focusedHeights.at(i) - m_unfocusedHeights.at(i)) * t;
}
