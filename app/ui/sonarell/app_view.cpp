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
    m_messageShown = true;
    emit messageRequested(title, text, button);
    co_await qCoro(this, &AppView::messageDismissed);
}

void AppView::closeMessage()
{
    if (!m_messageShown)
        return;
    emit messageCloseRequested();
    messageClosed(); // whether or not a window took the request
}

void AppView::messageClosed()
{
    if (!m_messageShown)
        return;
    m_messageShown = false;
    emit messageDismissed();
}
