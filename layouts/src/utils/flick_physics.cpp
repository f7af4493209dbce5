#include "layouts/src/utils/flick_physics.h"

#include "layouts/src/utils/scroll_physics.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>

#include <cmath>

namespace {

// A release this long after the last move is a stop, not a fling (as the views
// measure it).
constexpr ulong releasePauseMs = 100;

bool isPress(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::TouchBegin;
}

bool isMove(const QEvent *event)
{
    return event->type() == QEvent::MouseMove || event->type() == QEvent::TouchUpdate;
}

bool isRelease(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::TouchEnd;
}

// The velocity a fling along one axis starts with: none below the minimum
// fling velocity; with the running fling's carried momentum when it goes the
// same way.
double axisFling(double release, double running, double *carried)
{
    *carried = 0.0;
    if (std::abs(release) < scrollphysics::minFlingVelocity)
        return 0.0;
    if (running != 0.0 && (running > 0.0) == (release > 0.0))
        *carried = scrollphysics::carriedMomentum(running);
    return release + *carried;
}

} // namespace

FlickPhysics::FlickPhysics(QObject *parent)
    : QObject(parent)
{
}

FlickPhysics::~FlickPhysics()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void FlickPhysics::applyDragStartDistance()
{
    const int distance = static_cast<int>(std::floor(scrollphysics::dragStartDistance));
    if (auto *hints = QGuiApplication::styleHints(); hints && hints->startDragDistance() != distance)
        hints->setStartDragDistance(distance);
}

QQuickItem *FlickPhysics::target() const
{
    return m_target;
}

void FlickPhysics::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    if (m_target) {
        disconnect(m_flickConnection);
        disconnect(m_windowConnection);
    }
    m_target = target;
    m_tracking = false;
    m_releasePending = false;
    if (m_target) {
        if (m_target->metaObject()->indexOfSignal("flickStarted()") < 0)
            qWarning("FlickPhysics: %s is not a Flickable", m_target->metaObject()->className());
        else
            m_flickConnection = connect(m_target, SIGNAL(flickStarted()), this, SLOT(handleFlickStarted()));
        m_windowConnection = connect(m_target, &QQuickItem::windowChanged, this,
                                     [this](QQuickWindow *window) { watchWindow(window); });
        watchWindow(m_target->window());
    } else {
        watchWindow(nullptr);
    }
    emit targetChanged();
}

void FlickPhysics::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_tracking = false;
    m_releasePending = false;
    emit enabledChanged();
}

void FlickPhysics::componentComplete()
{
    applyDragStartDistance();
    if (!m_target)
        setTarget(qobject_cast<QQuickItem *>(parent()));
}

void FlickPhysics::watchWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool FlickPhysics::acceptsPress(const QPointF &scenePosition) const
{
    if (!m_enabled || !m_target || !m_target->isVisible() || !m_target->isEnabled()
        || !m_target->property("interactive").toBool())
        return false;
    return m_target->contains(m_target->mapFromScene(scenePosition));
}

QVector2D FlickPhysics::localVelocity(const QVector2D &sceneVelocity) const
{
    const QPointF origin = m_target->mapFromScene(QPointF());
    return QVector2D(m_target->mapFromScene(sceneVelocity.toPointF()) - origin);
}

bool FlickPhysics::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || !event->isPointerEvent())
        return false;
    auto *pointerEvent = static_cast<QPointerEvent *>(event);
    if (pointerEvent->pointCount() == 0)
        return false;
    const QEventPoint &point = pointerEvent->point(0);
    if (isPress(event)) {
        m_tracking = acceptsPress(point.scenePosition());
        m_releasePending = false;
        m_sampleCount = 0;
        m_lastMoveTimestamp = pointerEvent->timestamp();
        m_running = {};
        if (m_tracking && m_target->property("flicking").toBool()) {
            // The fling this press interrupts, as the view measured it last.
            if (m_target->property("flickingHorizontally").toBool())
                m_running.setX(float(m_target->property("horizontalVelocity").toDouble()));
            if (m_target->property("flickingVertically").toBool())
                m_running.setY(float(m_target->property("verticalVelocity").toDouble()));
        }
    } else if (isMove(event) && m_tracking) {
        // The content follows the pointer: it moves against the pointer's
        // velocity in content coordinates.
        const QVector2D sample = -localVelocity(point.velocity());
        if (m_sampleCount == 3) {
            m_samples[0] = m_samples[1];
            m_samples[1] = m_samples[2];
            m_samples[2] = sample;
        } else {
            m_samples[m_sampleCount++] = sample;
        }
        m_lastMoveTimestamp = pointerEvent->timestamp();
    } else if (isRelease(event) && m_tracking) {
        m_tracking = false;
        m_release = {};
        if (m_sampleCount > 0 && pointerEvent->timestamp() - m_lastMoveTimestamp < releasePauseMs) {
            for (int i = 0; i < m_sampleCount; ++i)
                m_release += m_samples[i];
            m_release /= float(m_sampleCount);
        }
        // The view starts its fling while it handles this release, right after
        // this filter; the fling that follows belongs to this release only.
        // A release a child left unaccepted reaches the view a second time,
        // which starts its own fling again: once the release is delivered,
        // the physics' fling is set again.
        m_releasePending = true;
        m_decided = false;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_releasePending = false;
                if (m_decided && m_target && m_target->property("flicking").toBool())
                    applyFling();
                m_decided = false;
            },
            Qt::QueuedConnection);
    }
    return false;
}

void FlickPhysics::handleFlickStarted()
{
    if (!m_releasePending || !m_target)
        return; // a fling from the wheel or from code
    if (!m_decided) {
        const bool horizontal = m_target->property("flickingHorizontally").toBool();
        const bool vertical = m_target->property("flickingVertically").toBool();
        double carriedX = 0.0;
        double carriedY = 0.0;
        const double x = horizontal ? axisFling(m_release.x(), m_running.x(), &carriedX) : 0.0;
        const double y = vertical ? axisFling(m_release.y(), m_running.y(), &carriedY) : 0.0;
        m_flingVelocity = QPointF(x, y);
        m_carriedVelocity = QPointF(carriedX, carriedY);
        m_decided = true;
        emit flung();
    }
    applyFling();
}

void FlickPhysics::applyFling()
{
    if (m_flingVelocity.isNull()) {
        QMetaObject::invokeMethod(m_target, "cancelFlick");
    } else {
        // Flickable.flick() takes the velocity of the content's movement on
        // screen: the opposite of the change of contentX/contentY.
        QMetaObject::invokeMethod(m_target, "flick", Q_ARG(qreal, -m_flingVelocity.x()),
                                  Q_ARG(qreal, -m_flingVelocity.y()));
    }
}
