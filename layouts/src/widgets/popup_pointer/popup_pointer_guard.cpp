/*
 * Watches one window's pointer events through an event filter. On a move or release, each point
 * whose exclusive grabber sits in the popup layer loses its passive grabbers outside that layer,
 * and the event then goes on to the window. The window is set directly or taken from the parent
 * item on completion, and changing it moves the filter along.
 */
#include "popup_pointer_guard.h"

#include <QPointerEvent>
#include <QQuickWindow>

namespace {

// The item a grabber belongs to: the item itself, or a pointer handler's
// parent item.
const QQuickItem *itemOf(const QObject *grabber)
{
    if (!grabber)
        return nullptr;
    if (auto *item = qobject_cast<const QQuickItem *>(grabber))
        return item;
    return qobject_cast<const QQuickItem *>(grabber->parent());
}

bool isUpdateOrRelease(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

PopupPointerGuard::PopupPointerGuard(QObject *parent)
    : QObject(parent)
{
}

void PopupPointerGuard::componentComplete()
{
    auto *item = qobject_cast<QQuickItem *>(parent());
    if (m_window || !item)
        return;
    setWindow(item->window());
    // Connected after the first call, so an item that has no window yet is picked up once it
    // enters one.
    connect(item, &QQuickItem::windowChanged, this, &PopupPointerGuard::setWindow);
}

PopupPointerGuard::~PopupPointerGuard()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void PopupPointerGuard::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    emit windowChanged();
}

bool PopupPointerGuard::inPopupLayer(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay") || item->inherits("QQuickPopupItem"))
            return true;
    }
    return false;
}

int PopupPointerGuard::dropPassiveGrabsUnderPopups(QPointerEvent *event)
{
    int dropped = 0;
    for (const QEventPoint &point : event->points()) {
        // A point without an exclusive grabber resolves to a null item, which is in no popup
        // layer, so its passive grabs stay.
        if (!inPopupLayer(itemOf(event->exclusiveGrabber(point))))
            continue;
        // A copy of the grabbers, so removing one from the event does not disturb the loop.
        const QList<QPointer<QObject>> passive = event->passiveGrabbers(point);
        for (const QPointer<QObject> &grabber : passive) {
            if (grabber && !inPopupLayer(itemOf(grabber)) && event->removePassiveGrabber(point, grabber))
                ++dropped;
        }
    }
    return dropped;
}

bool PopupPointerGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->isPointerEvent() && isUpdateOrRelease(event->type()))
        dropPassiveGrabsUnderPopups(static_cast<QPointerEvent *>(event));
    // The base filter returns false, so the window still receives the event.
    return QObject::eventFilter(watched, event);
}
