/*
 * Keeps track of which view fills the window and queues message dialogs, telling the window about
 * both through signals. The view moves only forward, from None through Splash to Root, and from
 * any of these to Error, which is not left again. Messages wait in m_messages with the shown one
 * at the head; messageClosed() takes it off, wakes the coroutine waiting for it and schedules the
 * next.
 */
#include "app/ui/sonarell/app_view.h"

#include <QCoroSignal>
#include <QDebug>
#include <QQmlEngine>

AppView::AppView(QObject *parent)
    : QObject(parent)
{
}

AppView &AppView::instance()
{
    static AppView *view = new AppView(nullptr); // lives until the process ends
    return *view;
}

AppView *AppView::create(QQmlEngine *, QJSEngine *)
{
    AppView *view = &instance();
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    return view;
}

void AppView::showSplash()
{
    if (m_view != View::None)
        return;
    m_view = View::Splash;
    emit viewChanged();
}

void AppView::showRoot()
{
    if (m_view == View::Error || m_view == View::Root)
        return;
    m_view = View::Root;
    emit viewChanged();
}

void AppView::showError(const QString &errorText, const QString &stackTrace)
{
    if (m_view == View::Error)
        return;
    m_view = View::Error;
    m_errorText = errorText;
    m_stackTrace = stackTrace;
    emit viewChanged();
}

void AppView::reportLoadFailure(const QString &source, const QString &errors)
{
    qWarning().noquote() << "Could not build" << source << ":" << errors;
    if (m_view == View::Error) {
        emit errorViewFailed();
        return;
    }
    showError(QStringLiteral("The view %1 could not be built.\n%2").arg(source, errors), QString());
}

QCoro::Task<> AppView::showMessage(QString title, QString text, QString button)
{
    // Counted from 1, so that 0 in m_shownMessage can mean that no dialog is open.
    const qint64 id = m_nextMessage++;
    m_messages.append({id, std::move(title), std::move(text), std::move(button)});
    if (m_messages.size() == 1)
        showFirstMessage();
    for (;;) {
        // The signal fires for each dismissed message, so a waiter goes on until its own id comes:
        // the waiter for 2 ignores the dismissal of 1.
        const qint64 dismissed = co_await qCoro(this, &AppView::messageDismissed);
        if (dismissed == id)
            co_return;
    }
}

void AppView::showFirstMessage()
{
    if (m_messages.isEmpty())
        return;
    const Message &message = m_messages.constFirst();
    m_shownMessage = message.id;
    emit messageRequested(message.title, message.text, message.button);
}

void AppView::closeMessage()
{
    if (m_shownMessage == 0)
        return;
    emit messageCloseRequested();
    messageClosed(); // whether or not a window took the request
}

void AppView::messageClosed()
{
    // A dialog closed twice (asked to close, then its own close) counts once.
    if (m_messages.isEmpty() || m_shownMessage != m_messages.constFirst().id)
        return;
    // Cleared before the signal: a second report finds 0, which matches no id, and leaves the next
    // message in the queue.
    m_shownMessage = 0;
    const qint64 id = m_messages.takeFirst().id;
    emit messageDismissed(id);
    // The next message opens once the closed dialog has finished closing.
    if (!m_messages.isEmpty())
        QMetaObject::invokeMethod(this, &AppView::showFirstMessage, Qt::QueuedConnection);
}
