#pragma once

#include "Platform/SettingsHost.h"

#include <QObject>

// The entry the settings host loads: the pane model and its main view.
class SentivaExtensionPlugin final : public QObject, public Platform::SettingsExtensionPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SentivaSettingsExtensionPlugin_iid)
    Q_INTERFACES(Platform::SettingsExtensionPlugin)

public:
    Platform::SettingsExtension* extension() override;
    QQuickItem* createMainView(QQmlEngine* engine) override;
};
