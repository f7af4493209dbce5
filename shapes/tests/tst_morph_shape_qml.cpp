// MorphShape drawn by the scene graph in a real (offscreen) window.

#include <QDir>
#include <QObject>
#include <QQmlEngine>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(Sonarell_ShapesPlugin)

// Where the test saves the frames it checks, for a person to look at.
class ShotFolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    QString path() const {
        const QString folder = qEnvironmentVariable("SONARELL_BINARY_DIR", QDir::tempPath());
        QDir().mkpath(folder + QStringLiteral("/screenshots"));
        return folder + QStringLiteral("/screenshots");
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *) { qmlRegisterSingletonInstance("ShapesTest", 1, 0, "ShotFolder", &folder_); }

private:
    ShotFolder folder_;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_morph_shape_qml, Setup)
#include "tst_morph_shape_qml.moc"
