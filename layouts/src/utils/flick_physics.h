#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVector2D>
#include <QtQml/qqmlregistration.h>


// Gives a Flickable (or ListView, GridView, TableView) the application's fling:
// a release slower than the minimum fling velocity does not fling, and a fling
// started while an earlier one still runs in the same direction gains the
// momentum the earlier one carried (scrollphysics::carriedMomentum) instead of
// Qt's own repeated-flick boost. It watches the pointer on the view's window
// to measure the release velocity the same way the view does, and replaces the
// fling the view starts on release with one at the physics' velocity.
//
// Declared inside the view (`FlickPhysics {}`), it takes its parent as target.
// The first one also sets the application's drag start distance, which Qt's
// views read for the distance a press must move before it drags.
//
// Velocities are in the sense of Flickable's horizontalVelocity and
// verticalVelocity: positive when contentX/contentY grow.
class FlickPhysics : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged FINAL)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged FINAL)
    Q_PROPERTY(QPointF flingVelocity READ flingVelocity NOTIFY flung FINAL)
    Q_PROPERTY(QPointF carriedVelocity READ carriedVelocity NOTIFY flung FINAL)

public:
    explicit FlickPhysics(QObject *parent = nullptr);
    ~FlickPhysics() override;

    QQuickItem *target() const;
    void setTarget(QQuickItem *target);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The velocity of the last fling started from a release, and the part of
    // it carried from the fling it interrupted.
    QPointF flingVelocity() const { return m_flingVelocity; }
    QPointF carriedVelocity() const { return m_carriedVelocity; }

    void classBegin() override {}
    void componentComplete() override;

    // Sets the application's drag start distance from the physics' 3.5 logical
    // pixels. Qt counts a move as a drag when it is strictly longer than the
    // whole-pixel distance, so 3 gives: 3 px stays a press, 3.5 and 4 px drag.
    static void applyDragStartDistance();

signals:
    void targetChanged();
    void enabledChanged();
    // A fling from a release started (or a slow one was stopped: both zero).
    void flung();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void handleFlickStarted();

private:
    void watchWindow(QQuickWindow *window);
    bool acceptsPress(const QPointF &scenePosition) const;
    QVector2D localVelocity(const QVector2D &sceneVelocity) const;
    void applyFling();

    QPointer<QQuickItem> m_target;
    QPointer<QQuickWindow> m_window;
    bool m_enabled = true;
    bool m_tracking = false;
    bool m_releasePending = false;
    bool m_decided = false;
    QVector2D m_running;
    QVector2D m_release;
    QVector2D m_samples[3];
    int m_sampleCount = 0;
    ulong m_lastMoveTimestamp = 0;
    QPointF m_flingVelocity;
    QPointF m_carriedVelocity;
    QMetaObject::Connection m_flickConnection;
    QMetaObject::Connection m_windowConnection;
};
