#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Which of the three views fills the window: the splash view while the
// application starts, the root view once it has started, or the error view
// when starting failed. The window's loader follows view.
class AppView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(View view READ view NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString stackTrace READ stackTrace NOTIFY viewChanged FINAL)

public:
    enum class View { None, Splash, Root, Error };
    Q_ENUM(View)

    // No default constructor: QML's singleton must be instance() (Qt 6.4
    // builds a default-constructible singleton itself instead of calling
    // create()).
    explicit AppView(QObject *parent);

    static AppView &instance();
    static AppView *create(QQmlEngine *, QJSEngine *);

    View view() const { return m_view; }
    QString errorText() const { return m_errorText; }
    QString stackTrace() const { return m_stackTrace; }

    void showSplash();
    void showRoot();
    // Replaces whatever is shown; the first error stays (a failing error
    // view does not replace the error it shows).
    void showError(const QString &errorText, const QString &stackTrace);

    // Called by the window when a view could not be built: the errors the
    // engine reported for it become the error view's text; a failing error
    // view falls back to its plain form.
    Q_INVOKABLE void reportLoadFailure(const QString &source, const QString &errors);

    // Shows a message dialog over whatever is shown; completes when the user
    // has closed it (its button, Escape or a click outside). Texts are plain.
    // Messages asked for while one is shown wait their turn: each is shown,
    // one after another, in the order asked.
    QCoro::Task<> showMessage(QString title, QString text, QString button);
    // The dialog the window shows reports that it was closed.
    Q_INVOKABLE void messageClosed();
    // Closes the message dialog, if one is shown, as if the user had.
    void closeMessage();
    bool messageShown() const { return !m_messages.isEmpty(); }
    // Messages shown or waiting.
    int pendingMessages() const { return int(m_messages.size()); }

signals:
    void viewChanged();
    // The window shows a message dialog with these texts.
    void messageRequested(const QString &title, const QString &text, const QString &button);
    void messageDismissed(qint64 id);
    // The window closes its message dialog.
    void messageCloseRequested();
    // The error view itself could not be built: the window shows its plain
    // fallback, made of stock Qt Quick items only.
    void errorViewFailed();

private:
    View m_view = View::None;
    QString m_errorText;
    QString m_stackTrace;
    struct Message
    {
        qint64 id = 0;
        QString title;
        QString text;
        QString button;
    };
    void showFirstMessage();

    QList<Message> m_messages;
    qint64 m_nextMessage = 1;
    // The message the window shows, until its dialog reports it closed.
    qint64 m_shownMessage = 0;
};
