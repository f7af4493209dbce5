#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

// The geometry of the synchronised lyrics view (LyricsView.qml): the scale
// against the reference size, the balanced wrapping of each line, the
// height of each line in the focused and the unfocused style, and the scroll
// offset that puts the current line at the anchor. Wrapped texts and their
// heights are cached per text, font and width. Nothing is laid out while
// the view has no size.
class LyricsLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY inputChanged FINAL)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged FINAL)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal height READ height WRITE setHeight NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal referenceWidth MEMBER m_referenceWidth WRITE setReferenceWidth NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal referenceHeight MEMBER m_referenceHeight WRITE setReferenceHeight NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal paddingLeft MEMBER m_paddingLeft WRITE setPaddingLeft NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal paddingRight MEMBER m_paddingRight WRITE setPaddingRight NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal lineGap MEMBER m_lineGap WRITE setLineGap NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal edgePadding MEMBER m_edgePadding WRITE setEdgePadding NOTIFY inputChanged FINAL)
    // An Alignment; any other value is an error.
    Q_PROPERTY(int alignment MEMBER m_alignment WRITE setAlignment NOTIFY inputChanged FINAL)
    Q_PROPERTY(QFont focusedFont MEMBER m_focusedFont WRITE setFocusedFont NOTIFY inputChanged FINAL)
    Q_PROPERTY(QFont unfocusedFont MEMBER m_unfocusedFont WRITE setUnfocusedFont NOTIFY inputChanged FINAL)
    // The distance between the baselines of a line's rows, as a multiple of
    // its font size (1.2: 1.2 times the size); 0 (or anything not above 0)
    // keeps the font's own line spacing.
    Q_PROPERTY(qreal focusedLineHeight MEMBER m_focusedLineHeight WRITE setFocusedLineHeight NOTIFY inputChanged FINAL)
    Q_PROPERTY(qreal unfocusedLineHeight MEMBER m_unfocusedLineHeight WRITE setUnfocusedLineHeight NOTIFY inputChanged
                   FINAL)

    // Results of the latest layout.
    Q_PROPERTY(bool ready READ ready NOTIFY laidOut FINAL)
    Q_PROPERTY(qreal scale READ scale NOTIFY laidOut FINAL)
    Q_PROPERTY(qreal availableWidth READ availableWidth NOTIFY laidOut FINAL)
    Q_PROPERTY(QStringList texts READ texts NOTIFY laidOut FINAL)
    Q_PROPERTY(QList<qreal> focusedHeights READ focusedHeights NOTIFY laidOut FINAL)
    Q_PROPERTY(QList<qreal> unfocusedHeights READ unfocusedHeights NOTIFY laidOut FINAL)
    // Where the column stands when the current line is at the anchor; kept
    // when it cannot be computed (an index outside the lines, the centre
    // anchor without lines, an invalid anchor).
    Q_PROPERTY(qreal targetOffset READ targetOffset NOTIFY targetOffsetChanged FINAL)
    // Grows with every layout, for bindings over the invokables below.
    Q_PROPERTY(int revision READ revision NOTIFY laidOut FINAL)

public:
    enum Alignment { TopCenter = 0, Center = 1 };
    Q_ENUM(Alignment)

    explicit LyricsLayout(QObject *parent = nullptr);

    // min(width / referenceWidth, height / referenceHeight), within [0, 1].
    static qreal scaleFor(QSizeF size, QSizeF reference);
    // Balanced wrapping: the fewest lines of words (long words broken at
    // grapheme boundaries) that fit in maxWidth in font, then lines of about
    // equal length; joined by line feeds.
    static QString formatText(const QString &text, const QFont &font, qreal maxWidth);
    // The height of a (wrapped) text laid out in font at most width wide;
    // each row lineSpacing pixels high when that is above 0, else as high as
    // the font makes it.
    static qreal measure(const QString &text, const QFont &font, qreal width, qreal lineSpacing = 0);
    // The font's size in pixels (a point size converted by the font's own
    // metrics).
    static qreal pixelSize(const QFont &font);
    // The row height in pixels of font at a line height factor; 0 (the font's
    // own) for a factor that is not above 0.
    static qreal lineSpacingFor(const QFont &font, qreal factor);
    // The longest line shown, in characters: a longer line (no lyric is that
    // long; a damaged file may be) is cut there and ends in an ellipsis, so
    // that laying it out never stalls the window.
    static constexpr qsizetype maximumLineLength = 500;
    static QString capped(const QString &line);
    // The font's size multiplied by factor (at least 1 pixel).
    static QFont scaled(const QFont &font, qreal factor);
    // The offset that puts line k at the anchor: the unfocused heights and
    // gaps before it, plus edgePadding; for the centre anchor minus half the
    // view plus half the focused height of k. Throws std::invalid_argument
    // ("Invalid alignment: N") for another anchor and std::out_of_range for
    // a k outside the heights.
    static qreal offsetFor(int alignment, const QList<qreal> &unfocusedHeights, const QList<qreal> &focusedHeights,
                           int k, qreal viewHeight, qreal gap, qreal edgePadding);

    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines);
    int index() const { return m_index; }
    void setIndex(int index);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    qreal height() const { return m_height; }
    void setHeight(qreal height);
    void setReferenceWidth(qreal value);
    void setReferenceHeight(qreal value);
    void setPaddingLeft(qreal value);
    void setPaddingRight(qreal value);
    void setLineGap(qreal value);
    void setEdgePadding(qreal value);
    void setAlignment(int value);
    void setFocusedFont(const QFont &font);
    void setUnfocusedFont(const QFont &font);
    void setFocusedLineHeight(qreal value);
    void setUnfocusedLineHeight(qreal value);

    bool ready() const { return m_ready; }
    qreal scale() const { return m_scale; }
    qreal availableWidth() const { return m_availableWidth; }
    const QStringList &texts() const { return m_texts; }
    const QList<qreal> &focusedHeights() const { return m_focusedHeights; }
    const QList<qreal> &unfocusedHeights() const { return m_unfocusedHeights; }
    qreal targetOffset() const { return m_targetOffset; }
    int revision() const { return m_revision; }

    // The style of a line at emphasis t (0 unfocused, 1 focused), scaled.
    Q_INVOKABLE QFont lineFont(qreal t) const;
    // The row height of a line at emphasis t, in pixels (scaled): the two
    // line heights blended; 0 when neither is set (the font's own). A line
    // height that is not set counts as the font's own spacing.
    Q_INVOKABLE qreal lineSpacing(qreal t) const;
    // The height of line i at emphasis t; 0 outside the lines.
    Q_INVOKABLE qreal lineHeight(int i, qreal t) const;
    // The height of the lines before `line` in the unfocused style with
    // their gaps (the place of line `line` in a column of unfocused lines),
    // and of the lines from `line` on; lines outside are clamped.
    Q_INVOKABLE qreal heightBefore(int line) const;
    Q_INVOKABLE qreal heightFrom(int line) const;
    // Lays out now (otherwise it happens once per turn of the event loop
    // after a change). Up to synchronousLines lines are laid out at once;
    // more on a worker thread, and the latest layout stays until that pass
    // is done.
    Q_INVOKABLE void relayout();
    static constexpr qsizetype synchronousLines = 200;

signals:
    void inputChanged();
    void indexChanged();
    void laidOut();
    void targetOffsetChanged();

private:
    struct Pass;
    static void compute(Pass &pass);
    void apply(Pass pass, qreal scale);
    void schedule();
    void updateTarget();

    QStringList m_lines;
    int m_index = 0;
    qreal m_width = 0;
    qreal m_height = 0;
    qreal m_referenceWidth = 1920;
    qreal m_referenceHeight = 1080;
    qreal m_paddingLeft = 0;
    qreal m_paddingRight = 0;
    qreal m_lineGap = 24;
    qreal m_edgePadding = 65536;
    int m_alignment = TopCenter;
    QFont m_focusedFont;
    QFont m_unfocusedFont;
    qreal m_focusedLineHeight = 0;
    qreal m_unfocusedLineHeight = 0;

    bool m_scheduled = false;
    bool m_ready = false;
    bool m_reportedAlignment = false;
    qreal m_scale = 1;
    qreal m_availableWidth = 0;
    QStringList m_texts;
    QList<qreal> m_focusedHeights;
    QList<qreal> m_unfocusedHeights;
    // m_before[i]: heightBefore(i), for i up to the number of lines.
    QList<qreal> m_before;
    quint64 m_passes = 0;
    qreal m_targetOffset = 0;
    int m_revision = 0;
    QHash<QString, QString> m_wrapCache;
    QHash<QString, qreal> m_heightCache;
};
