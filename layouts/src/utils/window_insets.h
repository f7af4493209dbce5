#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// The parts of the window that system bars cover, in logical pixels, as the
// QML singleton `WindowInsets`. Nothing covers a desktop window: all four stay
// 0 unless a host sets them (mobile previews do).
class WindowInsets : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal top READ top WRITE setTop NOTIFY changed FINAL)
    Q_PROPERTY(qreal bottom READ bottom WRITE setBottom NOTIFY changed FINAL)
    Q_PROPERTY(qreal left READ left WRITE setLeft NOTIFY changed FINAL)
    Q_PROPERTY(qreal right READ right WRITE setRight NOTIFY changed FINAL)

public:
    static WindowInsets &instance();
    static WindowInsets *create(QQmlEngine *, QJSEngine *);

    qreal top() const { return m_top; }
    qreal bottom() const { return m_bottom; }
    qreal left() const { return m_left; }
    qreal right() const { return m_right; }
    void setTop(qreal value) { assign(m_top, value); }
    void setBottom(qreal value) { assign(m_bottom, value); }
    void setLeft(qreal value) { assign(m_left, value); }
    void setRight(qreal value) { assign(m_right, value); }

signals:
    void changed();

private:
    WindowInsets() = default;
    void assign(qreal &field, qreal value);

    qreal m_top = 0;
    qreal m_bottom = 0;
    qreal m_left = 0;
    qreal m_right = 0;
};
