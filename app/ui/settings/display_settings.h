#pragma once

#include "layouts/src/theme/animation_duration.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

class Configuration;
struct ConfigurationChanges;
class QJSEngine;
class QQmlEngine;
class ThemeNotifier;

// The operations of the settings' display section: theme mode, Material
// standard, animation speed and the system colour scheme. Each stores its
// setting first (several keys in one transaction) and then hands the value
// to the theme state; a setting that cannot be stored is not applied and the
// failure is shown.
//
// Published to QML as the singleton `DisplaySettings` of module
// Sonarell.Settings.
class DisplaySettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The slider's range and step, in milliseconds.
    static constexpr int kMinimumSpeed = 50;
    static constexpr int kMaximumSpeed = 1000;
    // What the animations switch turns on.
    static constexpr int kDefaultSpeed = 300;

    explicit DisplaySettings(QObject *parent = nullptr, Configuration *configuration = nullptr,
                             ThemeNotifier *theme = nullptr);
    static DisplaySettings &instance();
    static DisplaySettings *create(QQmlEngine *, QJSEngine *);

    // fast = v/2, medium = v, slow = 3v/2, each rounded to whole milliseconds
    // with halves away from zero.
    static AnimationDuration durationsFor(int milliseconds);

    QCoro::Task<> chooseThemeMode();
    QCoro::Task<> chooseMaterialStandard();
    // Stores the durations for the base and applies them.
    QCoro::Task<> setAnimationDuration(int milliseconds);
    QCoro::Task<> setSystemColorScheme(bool value);

    // Shows the durations for the base without storing them (a slider
    // being dragged).
    Q_INVOKABLE void previewAnimationDuration(int milliseconds);

    // QML's forms.
    Q_INVOKABLE QCoro::QmlTask themeModeChoice();
    Q_INVOKABLE QCoro::QmlTask materialStandardChoice();
    Q_INVOKABLE QCoro::QmlTask storeAnimationDuration(int milliseconds);
    Q_INVOKABLE QCoro::QmlTask storeSystemColorScheme(bool value);

private:
    Configuration &configuration() const;
    ThemeNotifier *theme() const;
    QCoro::Task<bool> store(QString what, ConfigurationChanges changes);

    Configuration *m_configuration = nullptr;
    ThemeNotifier *m_theme = nullptr;
};
