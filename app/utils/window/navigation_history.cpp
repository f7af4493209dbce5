#include "app/utils/window/navigation_history.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

NavigationHistory::NavigationHistory(Navigator navigator, QObject *parent)
    : QObject(parent)
    , m_navigator(std::move(navigator))
{
}

void NavigationHistory::setFolderActions(std::function<bool()> back, std::function<bool()> forward)
{
    m_folderBack = std::move(back);
    m_folderForward = std::move(forward);
}

void NavigationHistory::setBackSteps(std::function<bool()> steps)
{
    m_backSteps = std::move(steps);
}

void NavigationHistory::routeChanged()
{
    const RouteSnapshot snapshot = m_navigator.snapshot();
    if (m_expected) {
        // Only the location our own forward step pushed is skipped: a push
        // that announced nothing must not swallow the next navigation.
        const bool ours = snapshot == *m_expected;
        m_expected.reset();
        if (ours)
            return;
    }
    if (snapshot.path.isEmpty())
        return;
    if (m_index >= 0 && m_index < m_history.size() && m_history.at(m_index) == snapshot)
        return;
    for (qsizetype i = m_index - 1; i >= 0; --i) {
        if (m_history.at(i) == snapshot) {
            m_index = i;
            return;
        }
    }
    if (m_index + 1 < m_history.size())
        m_history.resize(m_index + 1);
    m_history.append(snapshot);
    if (m_history.size() > maxEntries)
        m_history.remove(0, m_history.size() - maxEntries);
    m_index = m_history.size() - 1;
}

bool NavigationHistory::onFoldersTab() const
{
    const QString path = m_navigator.snapshot().path;
    return path.section(QLatin1Char('/'), -1) == QLatin1String("folders");
}

void NavigationHistory::navigateBack()
{
    if (m_backSteps && m_backSteps())
        return;
    if (m_folderBack && onFoldersTab() && m_folderBack())
        return;
    if (m_navigator.canPop())
        m_navigator.pop();
}

void NavigationHistory::navigateForward()
{
    if (m_folderForward && onFoldersTab() && m_folderForward())
        return;
    if (m_history.isEmpty() || m_index >= m_history.size() - 1)
        return;
    const RouteSnapshot entry = m_history.at(m_index + 1);
    ++m_index;
    m_expected = entry;
    if (!m_navigator.push(entry)) {
        --m_index;
        m_expected.reset();
    }
}

MouseNavigationFilter::MouseNavigationFilter(QQuickWindow *window, NavigationHistory *history, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_history(history)
{
    if (window)
        window->installEventFilter(this);
}

MouseNavigationFilter::~MouseNavigationFilter()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

namespace {

// The top-most open popup of the window (a dialog, a menu, a sheet), or null:
// the popups of the window's overlay, tool tips aside.
QObject *topPopup(QQuickWindow *window)
{
    QObject *top = nullptr;
    qreal topZ = 0;
    for (QQuickItem *overlay : window->contentItem()->childItems()) {
        if (!overlay->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *item : overlay->childItems()) {
            QObject *popup = item->parent();
            if (!item->isVisible() || !popup || !popup->inherits("QQuickPopup") || popup->inherits("QQuickToolTip")
                || !popup->property("visible").toBool())
                continue;
            // Later children lie above earlier ones of the same z.
            if (!top || item->z() >= topZ) {
                top = popup;
                topZ = item->z();
            }
        }
    }
    return top;
}

// Closes the window's top-most popup as Escape does: true when one is open
// and the press belongs to it (closed, or a modal popup that Escape does not
// close either).
bool closeTopPopup(QQuickWindow *window)
{
    QObject *popup = window ? topPopup(window) : nullptr;
    if (!popup)
        return false;
    // Popup.CloseOnEscape
    constexpr int closeOnEscape = 0x10;
    if (!(popup->property("closePolicy").toInt() & closeOnEscape))
        return popup->property("modal").toBool();
    if (popup->inherits("QQuickDialog"))
        QMetaObject::invokeMethod(popup, "reject");
    else
        QMetaObject::invokeMethod(popup, "close");
    return true;
}

} // namespace

bool MouseNavigationFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_history) {
        const auto buttons = static_cast<QMouseEvent *>(event)->buttons();
        if (buttons == Qt::BackButton) {
            // An open dialog or menu closes first, as on Escape; the
            // location under it stays.
            if (!closeTopPopup(m_window))
                m_history->navigateBack();
            return true;
        }
        if (buttons == Qt::ForwardButton) {
            m_history->navigateForward();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
