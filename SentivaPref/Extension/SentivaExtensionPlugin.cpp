#include "SentivaExtensionPlugin.h"

#include "Support/Localization.h"
#include "PaneEngine.h"
#include "SentivaModel.h"
#include "Security/SecurityItemsManager.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/QQmlExtensionPlugin>

#ifdef SENTIVA_STATIC_PANE
Q_IMPORT_QML_PLUGIN(SentivaPlugin)
#endif

Platform::SettingsExtension* SentivaExtensionPlugin::extension()
{
    Sentiva::readFontsAhead();
    // Service names are looked up when the services are made, some of them with the model.
    loadCatalogue();
    Sentiva::Model& model = Sentiva::Model::shared();
    // The security rows' models start with the pane: the disk-encryption model waits half a
    // second before it first reads the volume, and that wait runs while the view loads.
    SecurityItemsManager::shared();
    return &model;
}

QQuickItem* SentivaExtensionPlugin::createMainView(QQmlEngine* engine)
{
    Sentiva::preparePaneEngine(engine);
    QQmlComponent component(engine, Sentiva::viewUrl(QStringLiteral("Extension/MainView.qml")));
    QObject* object = component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(&Sentiva::Model::shared()))}});
    if (!object)
        qWarning().noquote() << component.errorString();
    return qobject_cast<QQuickItem*>(object);
}
