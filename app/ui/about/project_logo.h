#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QSvgRenderer;

// The product's logo ("assets/vectors/project.svg") drawn at the item's
// size. Under Material 3 its two placeholder colours follow the theme:
// "white" becomes foreground0 and "#B388FF" foreground1 (each as "#RRGGBB");
// under Material 2 the asset is drawn as it is.
class ProjectLogo : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool material3 MEMBER m_material3 NOTIFY changed FINAL)
    Q_PROPERTY(QColor foreground0 MEMBER m_foreground0 NOTIFY changed FINAL)
    Q_PROPERTY(QColor foreground1 MEMBER m_foreground1 NOTIFY changed FINAL)
    // The drawing's text as prepared for the current colours.
    Q_PROPERTY(QString svg READ svg NOTIFY loadedChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)

public:
    static inline const QString assetPath = QStringLiteral(":/assets/vectors/project.svg");

    explicit ProjectLogo(QQuickItem *parent = nullptr);
    ~ProjectLogo() override;

    // The Material 3 form of the logo's text.
    static QString recolor(QString svg, const QColor &foreground0, const QColor &foreground1);

    QString svg() const { return m_svg; }
    bool loaded() const;
    void paint(QPainter *painter) override;

signals:
    void changed();
    void loadedChanged();

private:
    void reload();

    bool m_material3 = false;
    QColor m_foreground0;
    QColor m_foreground1;
    QString m_svg;
    QSvgRenderer *m_renderer = nullptr;
};
