#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQmlIntegration/qqmlintegration.h>

class QPointerEvent;


// Keeps a press that a popup (a bottom sheet, a dialog, a menu) took to that
// popup. Qt Quick hands a press to the pointer handlers of every item under
// the point, also those under the popup, as passive grabbers; a drag handler
// there (the now-playing bar's) would then take over the drag that began on
// the sheet, or a tap handler fire under it. While the pointer's exclusive
// grabber lies inside the window's popup layer, the passive grabs of handlers
// outside it are dropped before the next move or release is delivered.
//
// Placed once in the root view: `PopupPointerGuard {}` watches the window of
// of its parent item (or the window it is given).
class PopupPointerGuard : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)

public:
    explicit PopupPointerGuard(QObject *parent = nullptr);
    ~PopupPointerGuard() override;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // Whether an item lies in the window's popup layer (the overlay that
    // holds popups, or a popup's own item).
    static bool inPopupLayer(const QQuickItem *item);
    // Drops the passive grabs that the rule above takes away; the number
    // dropped.
    static int dropPassiveGrabsUnderPopups(QPointerEvent *event);

    void classBegin() override {}
    // Without a window set, the parent item's window (followed).
    void componentComplete() override;

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
};
