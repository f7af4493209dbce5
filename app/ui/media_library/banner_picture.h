#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QSvgRenderer;

// The picture of the library's banners: one of our vector assets drawn at
// the item's size. Under Material 3 its placeholder colours are replaced
// first ("white" by surface, "black" by onSurface, "#651FFF" by primary,
// "#B388FF" by inversePrimary); under Material 2 the dark or light variant
// is drawn as it is.
class BannerPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The asset's name without extension under ":/assets/vectors/", e.g.
    // "media_library".
    Q_PROPERTY(QString picture READ picture WRITE setPicture NOTIFY changed FINAL)
    Q_PROPERTY(bool material3 READ material3 WRITE setMaterial3 NOTIFY changed FINAL)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed FINAL)
    Q_PROPERTY(QColor surface MEMBER m_surface NOTIFY changed FINAL)
    Q_PROPERTY(QColor onSurface MEMBER m_onSurface NOTIFY changed FINAL)
    Q_PROPERTY(QColor primary MEMBER m_primary NOTIFY changed FINAL)
    Q_PROPERTY(QColor inversePrimary MEMBER m_inversePrimary NOTIFY changed FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)

public:
    explicit BannerPicture(QQuickItem *parent = nullptr);
    ~BannerPicture() override;

    // The Material 3 form of an asset's text: the placeholder colours
    // replaced as plain text, each as "#RRGGBB" in upper case.
    static QString recolor(QString svg, const QColor &surface, const QColor &onSurface,
                           const QColor &primary, const QColor &inversePrimary);

    QString picture() const { return m_picture; }
    void setPicture(const QString &picture);
    bool material3() const { return m_material3; }
    void setMaterial3(bool value);
    bool dark() const { return m_dark; }
    void setDark(bool value);
    bool loaded() const;

    void paint(QPainter *painter) override;

signals:
    void changed();
    void loadedChanged();

private:
    void reload();

    QString m_picture;
    bool m_material3 = false;
    bool m_dark = false;
    QColor m_surface;
    QColor m_onSurface;
    QColor m_primary;
    QColor m_inversePrimary;
    QSvgRenderer *m_renderer = nullptr;
};
