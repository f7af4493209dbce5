// The toolkit's QML views under Qt Quick Test, offscreen.

#include "layouts/src/localizations.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/utils/window_insets.h"
#include "layouts/tests/test_themes.h"

#include <QFontDatabase>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

// Runs the QML test files with two C++ helpers at hand, TestThemes and TestHost, registered as
// singletons of the module LayoutsTest. Setup loads the icon font once the application exists and
// registers the helpers when an engine is ready. The helpers write to process-wide singletons, so
// what one test sets stays in force until it is set again.
Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

// What the QML tests change besides the theme: the toolkit texts, the caption
// height, the window insets, and a record of navigation requests.
class TestHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pops READ pops NOTIFY popsChanged)

public:
    TestHost()
    {
        // The count only grows, so a test has to compare it with the value it read before.
        connect(&Layouts::instance(), &Layouts::popRequested, this, [this] {
            ++m_pops;
            emit popsChanged();
        });
    }
    int pops() const { return m_pops; }

    Q_INVOKABLE void setTexts(const QString &locale, const QString &back)
    {
        // Starting from the English texts undoes what an earlier call changed.
        auto texts = AdaptiveLayoutsLocalizations::enUS();
        texts.locale = locale;
        texts.back = back;
        AdaptiveLayoutsLocalizations::instance().setTexts(texts);
    }
    Q_INVOKABLE void resetTexts() { AdaptiveLayoutsLocalizations::instance().setTexts(AdaptiveLayoutsLocalizations::enUS()); }
    Q_INVOKABLE void setCaptionHeight(qreal height) { Layouts::instance().setCaptionHeight(height); }
    Q_INVOKABLE void setInsets(qreal top, qreal bottom)
    {
        WindowInsets::instance().setTop(top);
        WindowInsets::instance().setBottom(bottom);
    }

signals:
    void popsChanged();

private:
    int m_pops = 0;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        // The font database needs the application object, so this cannot run earlier.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
    }
    void qmlEngineAvailable(QQmlEngine *)
    {
        qmlRegisterSingletonInstance("LayoutsTest", 1, 0, "TestThemes", &m_themes);
        qmlRegisterSingletonInstance("LayoutsTest", 1, 0, "TestHost", &m_host);
    }

private:
    // The registration keeps plain pointers, so both helpers live as long as Setup.
    TestThemes m_themes;
    TestHost m_host;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_layouts_qml, Setup)
#include "tst_layouts_qml.moc"
