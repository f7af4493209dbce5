// The weighted carousel view under Qt Quick Test, offscreen.

#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_LayoutsPlugin)

QUICK_TEST_MAIN(tst_carousel_view)
