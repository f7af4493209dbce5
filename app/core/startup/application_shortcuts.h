#pragma once

#include "app/utils/window/shortcut_actions.h"

#include <QPointer>
#include <QQuickWindow>

// The global shortcuts' actions in the running application: the coordinator,
// the router, the library and the window's close flow.
class ApplicationShortcutActions : public ShortcutActions
{
    Q_OBJECT

public:
    explicit ApplicationShortcutActions(QQuickWindow *window, QObject *parent = nullptr);

    void playOrPause() override;
    void next() override;
    void previous() override;
    void focusSearch() override;
    void requestClose() override;
    bool refreshing() const override;
    void refresh() override;
    void showMessage(const QString &title, const QString &subtitle) override;
    bool canPop() const override;
    void pop() override;
    void go(const QString &location) override;

private:
    QPointer<QQuickWindow> m_window;
};
