// The mobile now-playing registry under Qt Quick Test, with QML views
// registered in its slots.

#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_StatePlugin)

QUICK_TEST_MAIN(tst_now_playing_mobile_notifier)
